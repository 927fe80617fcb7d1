#include "core/readers/dialect.h"

#include <algorithm>
#include <map>
#include <optional>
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
//
// Where the table lies
// --------------------
// Statistics offices put title lines above the table ("GENESIS-Tabelle: 12613-0005",
// "Stand: 28.02.2025") and notes below it (a rule line, the signs, "© ..."); those lines have
// fewer fields than the table. For a candidate, the table's field count is that of the longest run
// of consecutive records with the same field count (two records and two fields at least; of
// equally long runs the first). The table begins at the first record with at least that many
// fields; the records with a delimiter (two fields or more) right above it belong to it too, so
// that a header shorter than its rows (rows ending in a delimiter) stays the header. The records
// above are skipped. The table's end is found while its rows are read (csv_rows.cpp).
// The candidate chosen by the rules above wins when its table begins at the first record: a file
// whose first line is its header reads as it always did. Otherwise the candidate with the longest
// run wins (ties by the same preference), and the lines above its table are skipped; this also
// reads files whose title lines leave no candidate qualifying above.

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

Verdict judge(const std::vector<size_t>& widths) {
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

struct Run {
    size_t width = 0;
    size_t length = 0;
};

// The longest run of consecutive records with the same field count, two of each at least.
std::optional<Run> longest_run(const std::vector<size_t>& widths) {
    std::optional<Run> best;
    for (size_t i = 0; i < widths.size();) {
        size_t j = i + 1;
        while (j < widths.size() && widths[j] == widths[i]) ++j;
        if (widths[i] >= 2 && j - i >= 2 && (!best || j - i > best->length)) best = Run{widths[i], j - i};
        i = j;
    }
    return best;
}

// The table's first record, and the fields a row needs to fill the table: the run's count, or
// the header's when that is shorter (cells beyond the header are not read).
struct TableTop {
    size_t record = 0;
    size_t full_width = 0;
};

TableTop table_top(const std::vector<size_t>& widths, const Run& run) {
    size_t first = 0;
    while (widths[first] < run.width) ++first;  // the run itself has such records
    while (first > 0 && widths[first - 1] >= 2) --first;
    return {first, std::min(run.width, widths[first])};
}

struct Candidate {
    Dialect dialect;
    Verdict verdict;
    std::optional<Run> run;
    std::vector<size_t> widths;
};

// Stops after a given number of records.
struct RecordCounter {
    size_t wanted = 0;
    size_t seen = 0;
    void begin_record() {}
    void field(std::string_view, bool) {}
    bool end_record() { return ++seen < wanted; }
};

}  // namespace

DelimitedShape sniff_table(std::string_view text) {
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

    if (sample.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return DelimitedShape{};

    std::vector<Candidate> candidates;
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
            std::vector<size_t> widths = std::move(shape.widths);
            if (truncated && widths.size() > 1) widths.pop_back();
            Verdict verdict = judge(widths);
            std::optional<Run> run = longest_run(widths);
            candidates.push_back({dialect, verdict, run, std::move(widths)});
        }
    }

    // A file whose first line is the header of its table reads as it always did.
    const Candidate* chosen = nullptr;
    for (const Candidate& c : candidates)
        if (c.verdict.qualifies && (!chosen || better(c.verdict, chosen->verdict))) chosen = &c;
    if (chosen) {
        std::optional<TableTop> top;
        if (chosen->run) top = table_top(chosen->widths, *chosen->run);
        if (!top || top->record == 0) return DelimitedShape{chosen->dialect, 0, 0, top ? top->full_width : 0};
    }

    // Lines above the table: the longest run decides, and they are left out.
    chosen = nullptr;
    for (const Candidate& c : candidates)
        if (c.run && (!chosen || c.run->length > chosen->run->length)) chosen = &c;
    if (!chosen) throw Error(DIALECT_ERROR);
    TableTop top = table_top(chosen->widths, *chosen->run);
    size_t start = 0;
    if (top.record > 0) {
        RecordCounter above{top.record};
        start = tokenize_csv(sample, chosen->dialect, above).offset;
    }
    return DelimitedShape{chosen->dialect, static_cast<int64_t>(top.record), start, top.full_width};
}

Dialect sniff_dialect(std::string_view text) { return sniff_table(text).dialect; }

}  // namespace brivano::core
