/*
 * Loads the first worksheet of an Excel workbook into a Table by feeding XML parts to small
 * handlers. _load_xlsx_rows reads the shared strings first, then finds the sheet and the date
 * system through the workbook and its relationships, then loads the styles, and last parses the
 * sheet. SheetHandler needs all of these, since it resolves each cell as soon as the cell closes
 * and passes it to the LineTableBuilder. The same builder stores the shared strings, so it has to
 * outlive the views on them. xlsx_table_from_xml runs the same handlers on XML text without an
 * archive.
 */
#include "core/readers/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>

#include "core/error.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"
#include "core/readers/workbook_dates.h"
#include "core/readers/xml_stream.h"
#include "core/readers/zip_archive.h"

namespace brivano::core {

namespace {

const std::string SHARED_STRINGS_PART = "xl/sharedStrings.xml";
const std::string WORKBOOK_PART = "xl/workbook.xml";
const std::string WORKBOOK_RELS_PART = "xl/_rels/workbook.xml.rels";
// Used only when the workbook part leads to no sheet.
const std::string SHEET_PREFIX = "xl/worksheets/sheet";
constexpr std::string_view PACKAGE_RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string ROWS_ACTION = "Excel-Zeilen laden";

// An element with the same local name in another namespace does not match, so foreign content is
// not taken for rows or cells.
bool is_main(std::string_view name, std::string_view local) { return xml_name_is(name, XLSX_MAIN_NS, local); }

// The local part of a (possibly namespaced) XML name.
std::string_view local_name(std::string_view name) {
    // The namespace stands before the last blank and the local name after it. A name without a
    // blank is returned whole.
    size_t blank = name.rfind(' ');
    return blank == std::string_view::npos ? name : name.substr(blank + 1);
}

// Compares the full name, so a namespaced attribute is not found by its local name. That is why
// WorkbookHandler searches for r:id itself.
const char* plain_attribute(const char** attributes, const char* name) {
    for (const char** a = attributes; *a; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
}

// Cuts after 40 bytes, so a long value from the file cannot swell an error message.
std::string quoted(std::string_view text) { return "\"" + std::string(text.substr(0, 40)) + "\""; }

// Never returns, so callers go on after it without an else, for instance to use an optional they
// have just tested. The full stop is added here and must not be part of `what`.
[[noreturn]] void damaged(const std::string& what) { throw Error("Die Excel-Datei ist beschädigt: " + what + "."); }

// Shared strings: the `t` elements of each `si` item, directly or inside its runs (`r`).
// Phonetic hints (`rPh`) and the white space between elements are not part of the text.
class SharedStringsHandler : public XmlHandler {
public:
    // Builder and list are held by reference and must outlive the handler. The request may be
    // null; then no stop is checked.
    SharedStringsHandler(LineTableBuilder& builder, std::vector<std::string_view>& out, const ReadRequest* request)
        : builder_(builder), out_(out), request_(request) {}

    void start(std::string_view name, const char**) override {
        // The kind follows from the parent's kind and the element's own name. Two runs "Jan" and
        // "uar" join to "Januar", while a t inside rPh has the parent Other and its characters are
        // dropped.
        Kind parent = stack_.empty() ? Kind::None : stack_.back();
        Kind kind = Kind::Other;
        if (parent == Kind::None)
            kind = Kind::Root;
        else if (parent == Kind::Root && is_main(name, "si"))
            kind = Kind::Item, text_.clear();
        else if (parent == Kind::Item && is_main(name, "r"))
            kind = Kind::Run;
        else if ((parent == Kind::Item || parent == Kind::Run) && is_main(name, "t"))
            kind = Kind::Text;
        // Unknown elements are pushed too, because end() pops one entry for each element.
        stack_.push_back(kind);
    }
    void end() override {
        if (stack_.back() == Kind::Item) {
            // Checks at the first item and then once every 1024 items.
            if (request_ && out_.size() % 1024 == 0) request_->check_stop();
            builder_.budget().charge(sizeof(std::string_view), "gemeinsame Texte");
            // An item without text is added as well, because cells refer to items by position.
            // text_ is reused for the next item, so the list takes the view that the builder
            // returns and not one on text_.
            out_.push_back(builder_.store(text_));
        }
        stack_.pop_back();
    }
    void text(std::string_view chars) override {
        if (stack_.back() == Kind::Text) text_.append(chars);
    }

private:
    enum class Kind : uint8_t { None, Root, Item, Run, Text, Other };
    LineTableBuilder& builder_;
    std::vector<std::string_view>& out_;
    const ReadRequest* request_;
    std::vector<Kind> stack_;
    std::string text_;
};

// A row number as written in a row's r attribute: digits only, at least 1.
uint64_t row_number(const char* text) {
    std::string_view s = text;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Zero is refused because last_row_ uses it for "no row yet". A sign, a blank or an overflow
    // is refused as well.
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || value == 0)
        damaged("ungültige Zeilennummer " + quoted(s));
    return value;
}

// The sheet: rows under the sheet data, cells of a row, the value (`v`) or inline string (`is`/`t`)
// of a cell. Cells and rows go where their references say; the gaps are empty.
class SheetHandler : public XmlHandler {
public:
    // All three are kept by reference and must outlive the handler. The shared strings have to be
    // complete before the first cell closes.
    SheetHandler(LineTableBuilder& builder, const std::vector<std::string_view>& shared, const XlsxDateStyles& dates)
        : builder_(builder), shared_(shared), dates_(dates) {}

    void start(std::string_view name, const char** attributes) override {
        Kind parent = stack_.empty() ? Kind::None : stack_.back();
        Kind kind = Kind::Other;
        switch (parent) {
            case Kind::None: kind = Kind::Root; break;
            case Kind::Root:
                // Only the first sheetData under the root is read. Another one becomes Other, and
                // so does everything inside it.
                if (!seen_sheet_data_ && is_main(name, "sheetData")) kind = Kind::SheetData, seen_sheet_data_ = true;
                break;
            case Kind::SheetData:
                if (is_main(name, "row")) {
                    kind = Kind::Row;
                    start_row(plain_attribute(attributes, "r"));
                }
                break;
            case Kind::Row:
                if (is_main(name, "c")) {
                    kind = Kind::Cell;
                    // One set of members serves all cells in turn, so whatever the previous cell
                    // left must be reset here.
                    has_value_ = has_inline_ = has_inline_text_ = false;
                    value_.clear();
                    inline_text_.clear();
                    shared_index_ = false;
                    // A cell without a type holds a number, like one of type "n". Cells of other
                    // types keep their text even under a date style.
                    numeric_ = true;
                    if (const char* type = plain_attribute(attributes, "t")) {
                        shared_index_ = std::strcmp(type, "s") == 0;
                        numeric_ = std::strcmp(type, "n") == 0;
                    }
                    const char* style = plain_attribute(attributes, "s");
                    // Copied because finish_cell needs it after this call has returned. A cell
                    // without a style uses style 0, the first of the list.
                    style_ = style ? style : "0";
                    // Done at the start of the cell, so the empty cells for a gap are added before
                    // the cell itself.
                    place_cell(plain_attribute(attributes, "r"));
                }
                break;
            case Kind::Cell:
                // Only the first v and the first is of a cell count; later ones become Other and
                // their text is ignored.
                if (!has_value_ && is_main(name, "v"))
                    kind = Kind::Value, has_value_ = true;
                else if (!has_inline_ && is_main(name, "is"))
                    kind = Kind::Inline, has_inline_ = true;
                break;
            case Kind::Inline:
                if (!has_inline_text_ && is_main(name, "t")) kind = Kind::InlineText, has_inline_text_ = true;
                break;
            default: break;
        }
        stack_.push_back(kind);
    }

    // A cell is added when it closes, since text() may deliver its value in several pieces. The
    // line ends after the last cell of its row.
    void end() override {
        Kind kind = stack_.back();
        stack_.pop_back();
        if (kind == Kind::Cell)
            finish_cell();
        else if (kind == Kind::Row)
            builder_.end_line();
    }

    void text(std::string_view chars) override {
        Kind kind = stack_.back();
        if (kind == Kind::Value)
            value_.append(chars);
        else if (kind == Kind::InlineText)
            inline_text_.append(chars);
    }

    bool done() const override { return builder_.full(); }

private:
    enum class Kind : uint8_t { None, Root, SheetData, Row, Cell, Value, Inline, InlineText, Other };

    // Rows left out between two rows are empty lines. Rows before the first one written are not
    // lines: the first row of a sheet is its header wherever it stands.
    void start_row(const char* reference) {
        // A row without a number follows the row before it, and the first such row is row 1.
        uint64_t number = reference ? row_number(reference) : last_row_ + 1;
        // An equal number is refused too, so a row cannot appear twice.
        if (number <= last_row_)
            damaged("Zeile " + std::to_string(number) + " steht nach Zeile " + std::to_string(last_row_));
        // Row 7 after row 3 adds 7 - 3 - 1 = 3 empty lines. The line of row 3 has already been
        // ended by end().
        if (last_row_ > 0 && number > last_row_ + 1) builder_.end_line(number - last_row_ - 1);
        last_row_ = number;
        next_column_ = 0;
    }

    void place_cell(const char* reference) {
        if (!reference) return;  // follows the cell before it
        // Only the column letters are used. The row digits of the reference are not compared with
        // the row's number.
        std::optional<size_t> column = xlsx_reference_column(reference);
        if (!column) damaged("ungültiger Zellbezug " + quoted(reference));
        // A repeated column is refused as well, because next_column_ already lies behind it.
        if (*column < next_column_)
            damaged("Zelle " + quoted(reference) + " steht hinter einer späteren Zelle ihrer Zeile");
        // With next_column_ at 1, "D5" is column 3 and adds two empty cells, for B and C.
        if (*column > next_column_) builder_.add_cell(std::string_view(), *column - next_column_);
        next_column_ = *column;
    }

    void finish_cell() {
        // Stands before the early returns, because each path below adds exactly one cell.
        ++next_column_;
        // A v element wins over inline text, even when it is empty. A cell with neither is added
        // as an empty cell.
        const std::string& text = has_value_ ? value_ : inline_text_;
        // A cell marked as shared but without an index becomes an empty cell, not an error.
        if (shared_index_ && !text.empty()) {
            builder_.add_cell(shared_[shared_position(text)], 1, true);
            return;
        }
        // A number in a date style is a date; its text is what a CSV export of the sheet holds.
        if (numeric_ && has_value_)
            if (std::optional<std::string> date = dates_.cell_text(style_, text)) {
                builder_.add_cell(*date);
                return;
            }
        // Numbers for which cell_text found no date also end here and keep their stored text.
        builder_.add_cell(text);
    }

    size_t shared_position(const std::string& text) const {
        std::string_view digits = text;
        while (!digits.empty() &&
               (digits.front() == ' ' || digits.front() == '\t' || digits.front() == '\n' || digits.front() == '\r'))
            digits.remove_prefix(1);
        while (!digits.empty() &&
               (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\n' || digits.back() == '\r'))
            digits.remove_suffix(1);
        size_t index = 0;
        // 18 digits fit a 64-bit index. With more digits the loop below may wrap around, but ok is
        // already false and the result is not used.
        bool ok = !digits.empty() && digits.size() <= 18;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            index = index * 10 + static_cast<size_t>(c - '0');
        }
        // Without a shared strings part the list is empty, so any index is refused here.
        if (!ok || index >= shared_.size())
            throw Error("Die Excel-Datei ist beschädigt: eine Zelle verweist auf den gemeinsamen Text \"" +
                        text.substr(0, 40) + "\", den es nicht gibt (" + std::to_string(shared_.size()) +
                        " gemeinsame Texte vorhanden).");
        return index;
    }

    LineTableBuilder& builder_;
    const std::vector<std::string_view>& shared_;
    const XlsxDateStyles& dates_;
    std::vector<Kind> stack_;
    bool seen_sheet_data_ = false;
    bool has_value_ = false, has_inline_ = false, has_inline_text_ = false, shared_index_ = false, numeric_ = true;
    std::string value_, inline_text_, style_;
    // Number of the last row started, 0 before the first one.
    uint64_t last_row_ = 0;
    // Zero-based column that a cell without a reference would take.
    size_t next_column_ = 0;
};

// The relationship id of the first sheet in the workbook's sheet list, and the date system of its
// properties (workbookPr, which stands before the sheet list).
class WorkbookHandler : public XmlHandler {
public:
    void start(std::string_view name, const char** attributes) override {
        ++depth_;
        // Compares local names only, so the transitional and the strict namespace are both
        // accepted.
        if (local_name(name) == "workbookPr" && depth_ == 2) {
            if (const char* flag = plain_attribute(attributes, "date1904")) {
                std::string_view value = trim_space(flag);
                // Any other value, like a missing attribute, leaves the workbook in the 1900
                // system.
                date1904_ = value == "1" || value == "true";
            }
        }
        if (local_name(name) == "sheets" && depth_ == 2)
            in_sheets_ = depth_;
        else if (in_sheets_ && depth_ == in_sheets_ + 1 && local_name(name) == "sheet" && !first_id_) {
            // r:id: an attribute named "id" in the relationships namespace (transitional or strict).
            for (const char** a = attributes; *a; a += 2) {
                std::string_view attribute = a[0];
                // The blank shows that the attribute has a namespace, which tells r:id from a
                // plain id. If a sheet has no such attribute, first_id_ stays empty and the next
                // sheet is tried.
                if (attribute.find(' ') != std::string_view::npos && local_name(attribute) == "id") first_id_ = a[1];
            }
        }
    }
    void end() override {
        // in_sheets_ is the depth of the open sheet list, or 0 outside it. depth_ is at least 1
        // here, so 0 does not match by accident.
        if (depth_ == in_sheets_) in_sheets_ = 0;
        --depth_;
    }
    void text(std::string_view) override {}
    // Ending at the first sheet loses nothing of the date system, since workbookPr has been read
    // by then.
    bool done() const override { return first_id_.has_value(); }

    std::optional<std::string> first_id_;
    bool date1904_ = false;

private:
    size_t depth_ = 0, in_sheets_ = 0;
};

// The target of one relationship id.
class RelationshipsHandler : public XmlHandler {
public:
    explicit RelationshipsHandler(std::string id) : id_(std::move(id)) {}
    void start(std::string_view name, const char** attributes) override {
        // The first matching relationship stays; later ones with the same id are ignored.
        if (target_ || !xml_name_is(name, PACKAGE_RELS_NS, "Relationship")) return;
        const char* id = plain_attribute(attributes, "Id");
        const char* target = plain_attribute(attributes, "Target");
        if (id && target && id_ == id) target_ = target;
    }
    void end() override {}
    void text(std::string_view) override {}
    bool done() const override { return target_.has_value(); }

    std::optional<std::string> target_;

private:
    std::string id_;
};

// A relationship target as an archive member name: relative to "xl/", or absolute with a leading
// "/"; "." and ".." segments resolved.
std::string member_of_target(std::string_view target) {
    // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both lead to
    // "xl/worksheets/sheet1.xml".
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= joined.size()) {
        // After the last slash find returns npos, which min turns into the end of the string. The
        // last segment is thus handled like the others, and at then passes the size and ends the
        // loop.
        size_t slash = std::min(joined.find('/', at), joined.size());
        std::string part = joined.substr(at, slash - at);
        if (part == "..") {
            // At the top there is nothing left to remove, so the name cannot climb above the root
            // of the archive.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = slash + 1;
    }
    std::string member;
    for (const std::string& part : parts) member += (member.empty() ? "" : "/") + part;
    return member;
}

// The first worksheet part by name in plain byte order (sheet1.xml, sheet10.xml, sheet2.xml).
std::optional<std::pair<std::string, long long>> first_sheet_by_name(zip* archive) {
    std::optional<std::pair<std::string, long long>> first;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name || !std::string_view(name).starts_with(SHEET_PREFIX)) continue;
        // The strict comparison keeps the earlier entry when two have the same name. The entry's
        // index is kept for parse_zip_member.
        if (!first || std::string_view(name) < first->first) first = {{name, i}};
    }
    return first;
}

}  // namespace

// Reads the letters as a number with A as 1 and Z as 26, and returns it zero-based: "AA10" gives 1
// * 26 + 1 = 27, so 26. The first character that is no letter ends the column.
std::optional<size_t> xlsx_reference_column(std::string_view reference) {
    size_t column = 0, letters = 0;
    for (char c : reference) {
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z') break;
        // Leaves before a fourth letter is added, so column stays small however long the reference
        // is.
        if (++letters > 3) break;
        column = column * 26 + static_cast<size_t>(upper - 'A' + 1);
    }
    // The two failures differ: a reference without letters is left to the caller, while a column
    // beyond the limit throws here.
    if (letters == 0) return std::nullopt;
    if (letters > 3 || column > XLSX_MAX_COLUMNS)
        damaged("der Zellbezug " + quoted(reference) + " liegt hinter der letzten Spalte");
    return column - 1;
}

std::vector<std::string_view> _xlsx_shared_strings(zip* archive, LineTableBuilder& builder,
                                                   const ReadRequest* request) {
    std::vector<std::string_view> strings;
    auto index = zip_member(archive, SHARED_STRINGS_PART);
    // An absent part gives an empty list and is no error by itself; only a cell that refers to a
    // shared text fails later.
    if (!index) return strings;
    SharedStringsHandler handler(builder, strings, request);
    parse_zip_member(archive, *index, SHARED_STRINGS_PART, handler, builder.budget(), request);
    return strings;
}

std::optional<std::string> xlsx_first_sheet_part(zip* archive, MemoryBudget& budget, bool* date1904) {
    auto workbook = zip_member(archive, WORKBOOK_PART);
    auto rels = zip_member(archive, WORKBOOK_RELS_PART);
    // The id from one part is useless without the other, so nothing is parsed unless both exist.
    // *date1904 then stays untouched, and the caller has to set its default.
    if (!workbook || !rels) return std::nullopt;
    WorkbookHandler sheets;
    parse_zip_member(archive, *workbook, WORKBOOK_PART, sheets, budget);
    // Written before the sheet is looked for, so the flag also holds when the caller falls back to
    // finding the sheet by name.
    if (date1904) *date1904 = sheets.date1904_;
    if (!sheets.first_id_) return std::nullopt;
    RelationshipsHandler targets(*sheets.first_id_);
    parse_zip_member(archive, *rels, WORKBOOK_RELS_PART, targets, budget);
    if (!targets.target_) return std::nullopt;
    return member_of_target(*targets.target_);
}

Table _load_xlsx_rows(const ReadRequest& request, MemoryBudget& budget) {
    return refusing_bad_alloc("Excel-Datei", [&] {
        ZipArchive archive = open_zip(request.path, "Excel-Datei");
        // Declared before the shared strings, because their views come from this builder and must
        // not outlive it.
        LineTableBuilder builder(request.limit, false, budget, &request, ROWS_ACTION);
        std::vector<std::string_view> shared = _xlsx_shared_strings(archive.get(), builder, &request);

        std::string sheet_name;
        long long sheet_index = -1;
        bool date1904 = false;
        if (std::optional<std::string> listed = xlsx_first_sheet_part(archive.get(), budget, &date1904)) {
            auto index = zip_member(archive.get(), *listed);
            // A sheet that the workbook lists but the archive lacks is an error. The search by
            // name is left for workbooks that lead to no sheet at all.
            if (!index) damaged("das erste Arbeitsblatt " + quoted(*listed) + " fehlt");
            sheet_name = *listed;
            sheet_index = *index;
        } else if (auto first = first_sheet_by_name(archive.get())) {
            std::tie(sheet_name, sheet_index) = *first;
        } else {
            throw Error("Die Excel-Datei enthält kein Arbeitsblatt: " + request.path);
        }
        // Has to follow the workbook part, which supplies date1904.
        XlsxDateStyles dates = XlsxDateStyles::from_archive(archive.get(), date1904, budget);
        SheetHandler handler(builder, shared, dates);
        parse_zip_member(archive.get(), sheet_index, sheet_name, handler, budget, &request);
        return builder.finish();
    });
}

Table _load_xlsx_rows(const ReadRequest& request) {
    MemoryBudget budget;
    return _load_xlsx_rows(request, budget);
}

Table xlsx_table_from_xml(std::string_view shared_strings_xml, std::string_view sheet_xml, std::optional<int64_t> limit,
                          MemoryBudget* budget, const XlsxDateStyles* dates) {
    // SheetHandler keeps only a reference to its dates, so the default needs a named object that
    // lives longer than the handler.
    const XlsxDateStyles no_dates;
    MemoryBudget own;
    // Uses the caller's budget if there is one, else the local one, which is declared first and so
    // outlives the builder.
    LineTableBuilder builder(limit, false, budget ? *budget : own);
    std::vector<std::string_view> shared;
    return refusing_bad_alloc("Excel-Datei", [&] {
        if (!shared_strings_xml.empty()) {
            // Passes no request, so this path makes no stop checks while reading shared strings.
            SharedStringsHandler strings(builder, shared, nullptr);
            parse_xml(shared_strings_xml, SHARED_STRINGS_PART, strings);
        }
        SheetHandler handler(builder, shared, dates ? *dates : no_dates);
        parse_xml(sheet_xml, "xl/worksheets/sheet1.xml", handler);
        return builder.finish();
    });
}

}  // namespace brivano::core
