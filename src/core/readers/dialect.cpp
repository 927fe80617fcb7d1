#include "core/readers/dialect.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/error.h"

namespace brivano::core {

// How the dialect is chosen
// -------------------------
// Every candidate dialect (delimiter from DIALECT_DELIMITERS, quote character " or ', with or
// without skipping blanks after delimiters) splits the sample into records with the same
// tokenizer that reads the file, so quoted delimiters and line breaks count as the reader will
// see them. For each candidate:
//   - the typical width is the field count that most records have (on a tie the larger count);
//   - its consistency is the share of records that have exactly that width.
// A candidate qualifies when its typical width is at least 2, the first record (the header) has
// two fields or more, and so do at least half of all records (the delimiter is really there). The
// header test keeps decimal commas from passing for delimiters in a semicolon file whose rows
// vary in length. The qualifying candidate with the highest
// consistency wins; a few short or long lines among many regular ones lower it only a little. Ties go by a fixed
// preference: the double quote before the single quote, then tab, semicolon, comma, vertical bar.
// Tab and semicolon come before the comma because the comma is also the decimal sign in German
// numbers and so often appears in every line of a semicolon file.
// Blanks after delimiters are skipped only when every field after a delimiter in the sample starts
// with a blank. When the sample ends inside the text, its last record may be cut and is not
// counted (unless it is the only one). Empty lines are no records. Doubled quotes inside quoted
// fields are always one quote, whatever the sample holds.

namespace {

constexpr char PREFERENCE[] = {'\t', ';', ',', '|'};
constexpr char QUOTES[] = {'"', '\''};

struct Shape {
    std::vector<size_t> widths;  // field count per record
    size_t fields_after_delimiter = 0;
    size_t blank_after_delimiter = 0;
    size_t current = 0;

    void begin_record() { current = 0; }
    void field(std::string_view text, bool) {
        if (current > 0) {
            ++fields_after_delimiter;
            if (!text.empty() && text.front() == ' ') ++blank_after_delimiter;
        }
        ++current;
    }
    bool end_record() {
        widths.push_back(current);
        return true;
    }
};

struct Verdict {
    bool qualifies = false;
    size_t matching = 0;  // records of the typical width
    size_t records = 0;
};

Verdict judge(std::vector<size_t> widths, bool drop_last) {
    if (drop_last && widths.size() > 1) widths.pop_back();
    Verdict verdict;
    verdict.records = widths.size();
    if (widths.empty()) return verdict;
    std::map<size_t, size_t> frequency;
    for (size_t w : widths) ++frequency[w];
    size_t typical = 0, count = 0;
    for (auto [width, n] : frequency)
        if (n >= count) typical = width, count = n;  // ascending widths: a tie takes the larger
    verdict.matching = count;
    size_t split = static_cast<size_t>(std::count_if(widths.begin(), widths.end(), [](size_t w) { return w >= 2; }));
    verdict.qualifies = typical >= 2 && widths.front() >= 2 && 2 * split >= widths.size();
    return verdict;
}

// a beats b when its share matching/records is greater.
bool better(const Verdict& a, const Verdict& b) { return a.matching * b.records > b.matching * a.records; }

}  // namespace

Dialect sniff_dialect(std::string_view text) {
    // The first DIALECT_SAMPLE_CHARS characters: count UTF-8 lead bytes.
    size_t chars = 0, cut = 0;
    while (cut < text.size()) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) {
            if (chars == DIALECT_SAMPLE_CHARS) break;
            ++chars;
        }
        ++cut;
    }
    std::string_view sample = text.substr(0, cut);
    bool truncated = cut < text.size();

    if (sample.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return Dialect{};

    bool found = false;
    Dialect best;
    Verdict best_verdict;
    for (char quote : QUOTES) {
        for (char delimiter : PREFERENCE) {
            Dialect dialect{delimiter, quote, false};
            Shape shape;
            tokenize_csv(sample, dialect, shape);
            if (shape.fields_after_delimiter > 0 && shape.blank_after_delimiter == shape.fields_after_delimiter) {
                dialect.skip_initial_space = true;
                shape = Shape{};
                tokenize_csv(sample, dialect, shape);
            }
            Verdict verdict = judge(std::move(shape.widths), truncated);
            if (!verdict.qualifies) continue;
            if (!found || better(verdict, best_verdict)) {
                found = true;
                best = dialect;
                best_verdict = verdict;
            }
        }
    }
    if (!found) throw Error(DIALECT_ERROR);
    return best;
}

}  // namespace brivano::core
