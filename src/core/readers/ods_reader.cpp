#include "core/readers/ods_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/error.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"
#include "core/readers/workbook_dates.h"
#include "core/readers/xml_stream.h"
#include "core/readers/zip_archive.h"
#include "core/text_form.h"

namespace brivano::core {

namespace {

// The stored number in the text form of a number (positional from 1e-4 to below 1e16, exponent
// form beyond), without a trailing ".0": the text the CSV and XLSX readers give for the same cell,
// "1232000000" rather than "1.232e+09". Nothing when the attribute holds no number.
std::optional<std::string> ods_number_value_text(std::string_view stored) {
    double value = 0;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    if (error != std::errc() || end != stored.data() + stored.size() || !std::isfinite(value)) return std::nullopt;
    if (value == 0) value = 0;  // no "-0"
    std::string text = float_text(value);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

}  // namespace

namespace {

const std::string CONTENT_PART = "content.xml";
// More blanks than this from one <text:s/> are not believable and only cost memory.
constexpr int64_t SPACE_RUN_CAP = 1000;

constexpr std::string_view OFFICE_NS = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

bool is_table(std::string_view name, std::string_view local) { return xml_name_is(name, ODS_TABLE_NS, local); }
bool is_text(std::string_view name, std::string_view local) { return xml_name_is(name, ODS_TEXT_NS, local); }

const char* attribute(const char** attributes, std::string_view ns, std::string_view local) {
    for (const char** a = attributes; *a; a += 2)
        if (xml_name_is(a[0], ns, local)) return a[1];
    return nullptr;
}

// A whole number as written in an attribute (blanks around it and a sign allowed).
std::optional<int64_t> parse_count(const char* text) {
    std::string_view s = trim_space(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error == std::errc::result_out_of_range) {
        if (error == std::errc::result_out_of_range && end == s.data() + s.size())
            return s.front() == '-' ? INT64_MIN : INT64_MAX;
        return std::nullopt;
    }
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// A repeat count of a row or cell: a positive whole number. Anything else is a damaged file; a
// count too large to hold is still a count (and meets the memory budget).
uint64_t parse_repeat(const char** attributes, std::string_view local) {
    const char* value = attribute(attributes, ODS_TABLE_NS, local);
    if (!value) return 1;
    std::string_view digits = trim_space(value);
    uint64_t count = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    bool all_digits =
        !digits.empty() && end == digits.data() + digits.size() && digits.front() >= '0' && digits.front() <= '9';
    if (all_digits && error == std::errc::result_out_of_range) return UINT64_MAX;
    if (!all_digits || error != std::errc() || count == 0)
        throw Error("Die ODS-Datei ist beschädigt: ungültige Wiederholungszahl \"" + std::string(value).substr(0, 40) +
                    "\".");
    return count;
}

// Rows may nest (a table inside a cell); every row is a line of its own and lines come in the
// order in which their rows start, so lines wait until the outermost row has ended.
class ContentHandler : public XmlHandler {
public:
    explicit ContentHandler(LineTableBuilder& builder) : builder_(builder) {}
    ~ContentHandler() override { builder_.budget().release(spaces_); }

    void start(std::string_view name, const char** attributes) override {
        Frame frame = Frame::Other;
        Frame parent = frames_.empty() ? Frame::Other : frames_.back();
        if (is_table(name, "table-row")) {
            frame = Frame::Row;
            open_rows_.push_back(pending_.size());
            pending_.emplace_back();
            pending_.back().repeat = parse_repeat(attributes, "number-rows-repeated");
        } else if (parent == Frame::Row && is_table(name, "table-cell")) {
            frame = Frame::Cell;
            uint64_t repeat = parse_repeat(attributes, "number-columns-repeated");
            cells_.push_back(OpenCell{
                {}, 0, static_cast<int64_t>(std::min<uint64_t>(repeat, ODS_REPEAT_CAP)), false, value_of(attributes)});
        } else if (parent == Frame::Cell && is_text(name, "p")) {
            frame = Frame::Paragraph;
            OpenCell& cell = cells_.back();
            if (cell.paragraphs++ > 0) cell.text.push_back(' ');
            cell.in_paragraph = true;
        } else if (in_paragraph()) {
            // What a cell displays for the text elements that stand for characters.
            if (is_text(name, "s")) {
                int64_t count = 1;
                if (const char* value = attribute(attributes, ODS_TEXT_NS, "c")) count = parse_count(value).value_or(1);
                // Few bytes of XML stand for many blanks: they count until the line is handed on.
                size_t blanks = static_cast<size_t>(std::clamp<int64_t>(count, 0, SPACE_RUN_CAP));
                builder_.budget().charge(blanks, "Zelltexte");
                spaces_ += blanks;
                cells_.back().text.append(blanks, ' ');
            } else if (is_text(name, "tab")) {
                cells_.back().text.push_back('\t');
            } else if (is_text(name, "line-break")) {
                cells_.back().text.push_back('\n');
            }
        }
        frames_.push_back(frame);
    }

    void end() override {
        Frame frame = frames_.back();
        frames_.pop_back();
        if (frame == Frame::Paragraph) {
            cells_.back().in_paragraph = false;
        } else if (frame == Frame::Cell) {
            OpenCell& cell = cells_.back();
            std::string text = cell.date ? std::move(*cell.date) : std::string(trim_space(cell.text));
            pending_[open_rows_.back()].cells.push_back({std::move(text), cell.repeat});
            cells_.pop_back();
        } else if (frame == Frame::Row) {
            open_rows_.pop_back();
            if (open_rows_.empty()) flush();
        }
    }

    void text(std::string_view chars) override {
        if (in_paragraph()) cells_.back().text.append(chars);
    }

    bool done() const override { return builder_.full(); }

private:
    enum class Frame : uint8_t { Other, Row, Cell, Paragraph };
    struct OpenCell {
        std::string text;
        int paragraphs = 0;
        int64_t repeat = 1;
        bool in_paragraph = false;
        std::optional<std::string> date;  // the text of a date or number cell's value, which wins over its display
    };

    // A date cell displays its date in the writer's locale ("01/01/00"); its value is the date in
    // ISO form, which sorts and reads the same everywhere.
    // A number cell displays its value rounded and in the writer's format ("1.234,57", "13%"); its
    // stored value is the number itself, read as the XLSX reader reads <v>.
    static std::optional<std::string> value_of(const char** attributes) {
        const char* type = attribute(attributes, OFFICE_NS, "value-type");
        if (!type) return std::nullopt;
        if (std::strcmp(type, "date") == 0) {
            const char* value = attribute(attributes, OFFICE_NS, "date-value");
            return value ? ods_date_value_text(value) : std::nullopt;
        }
        if (std::strcmp(type, "float") == 0 || std::strcmp(type, "percentage") == 0 ||
            std::strcmp(type, "currency") == 0) {
            const char* value = attribute(attributes, OFFICE_NS, "value");
            return value ? ods_number_value_text(value) : std::nullopt;
        }
        return std::nullopt;
    }
    struct Line {
        std::vector<std::pair<std::string, int64_t>> cells;
        uint64_t repeat = 1;
    };

    // Text belongs to the innermost cell while one of its paragraphs is open.
    bool in_paragraph() const { return !cells_.empty() && cells_.back().in_paragraph; }

    void flush() {
        for (Line& line : pending_) {
            if (builder_.full()) break;
            for (auto& [text, repeat] : line.cells) builder_.add_cell(text, static_cast<size_t>(repeat));
            builder_.end_line(line.repeat);
        }
        pending_.clear();
        builder_.budget().release(spaces_);
        spaces_ = 0;
    }

    LineTableBuilder& builder_;
    std::vector<Frame> frames_;
    std::vector<Line> pending_;
    std::vector<size_t> open_rows_;
    std::vector<OpenCell> cells_;
    size_t spaces_ = 0;  // blanks charged for the lines not yet handed on
};

}  // namespace

Table _load_ods_rows(const ReadRequest& request, MemoryBudget& budget) {
    return refusing_bad_alloc("ODS-Datei", [&] {
        ZipArchive archive = open_zip(request.path, "ODS-Datei");
        auto index = zip_member(archive.get(), CONTENT_PART);
        if (!index) throw Error("Die ODS-Datei enthält keine Tabelle (content.xml fehlt): " + request.path);
        LineTableBuilder builder(request.limit, true, budget, &request, "ODS-Zeilen laden");
        ContentHandler handler(builder);
        parse_zip_member(archive.get(), *index, CONTENT_PART, handler, budget, &request);
        return builder.finish();
    });
}

Table _load_ods_rows(const ReadRequest& request) {
    MemoryBudget budget;
    return _load_ods_rows(request, budget);
}

Table ods_table_from_xml(std::string_view content_xml, std::optional<int64_t> limit, MemoryBudget* budget) {
    MemoryBudget own;
    return refusing_bad_alloc("ODS-Datei", [&] {
        LineTableBuilder builder(limit, true, budget ? *budget : own);
        ContentHandler handler(builder);
        parse_xml(content_xml, CONTENT_PART, handler);
        return builder.finish();
    });
}

}  // namespace brivano::core
