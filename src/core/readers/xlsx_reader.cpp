#include "core/readers/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/readers/table_builder.h"
#include "core/readers/xml_stream.h"
#include "core/readers/zip_archive.h"

namespace brivano::core {

namespace {

const std::string SHARED_STRINGS_PART = "xl/sharedStrings.xml";
const std::string SHEET_PREFIX = "xl/worksheets/sheet";

bool is_main(std::string_view name, std::string_view local) { return xml_name_is(name, XLSX_MAIN_NS, local); }

// Shared strings: the `t` elements of each `si` item, directly or inside its runs (`r`).
// Phonetic hints (`rPh`) and the white space between elements are not part of the text.
class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(Table& storage, std::vector<std::string_view>& out) : storage_(storage), out_(out) {}

    void start(std::string_view name, const char**) override {
        Kind parent = stack_.empty() ? Kind::None : stack_.back();
        Kind kind = Kind::Other;
        if (parent == Kind::None) kind = Kind::Root;
        else if (parent == Kind::Root && is_main(name, "si")) kind = Kind::Item, text_.clear();
        else if (parent == Kind::Item && is_main(name, "r")) kind = Kind::Run;
        else if ((parent == Kind::Item || parent == Kind::Run) && is_main(name, "t")) kind = Kind::Text;
        stack_.push_back(kind);
    }
    void end() override {
        if (stack_.back() == Kind::Item) out_.push_back(storage_.store(text_));
        stack_.pop_back();
    }
    void text(std::string_view chars) override {
        if (stack_.back() == Kind::Text) text_.append(chars);
    }

private:
    enum class Kind : uint8_t { None, Root, Item, Run, Text, Other };
    Table& storage_;
    std::vector<std::string_view>& out_;
    std::vector<Kind> stack_;
    std::string text_;
};

// The sheet: rows under the sheet data, cells of a row, the value (`v`) or inline string (`is`/`t`)
// of a cell.
class SheetHandler : public XmlHandler {
public:
    SheetHandler(LineTableBuilder& builder, const std::vector<std::string_view>& shared)
        : builder_(builder), shared_(shared) {}

    void start(std::string_view name, const char** attributes) override {
        Kind parent = stack_.empty() ? Kind::None : stack_.back();
        Kind kind = Kind::Other;
        switch (parent) {
        case Kind::None:
            kind = Kind::Root;
            break;
        case Kind::Root:
            if (!seen_sheet_data_ && is_main(name, "sheetData")) kind = Kind::SheetData, seen_sheet_data_ = true;
            break;
        case Kind::SheetData:
            if (is_main(name, "row")) kind = Kind::Row;
            break;
        case Kind::Row:
            if (is_main(name, "c")) {
                kind = Kind::Cell;
                has_value_ = has_inline_ = has_inline_text_ = false;
                value_.clear();
                inline_text_.clear();
                shared_index_ = false;
                for (const char** a = attributes; *a; a += 2)
                    if (std::strcmp(a[0], "t") == 0) shared_index_ = std::strcmp(a[1], "s") == 0;
            }
            break;
        case Kind::Cell:
            if (!has_value_ && is_main(name, "v")) kind = Kind::Value, has_value_ = true;
            else if (!has_inline_ && is_main(name, "is")) kind = Kind::Inline, has_inline_ = true;
            break;
        case Kind::Inline:
            if (!has_inline_text_ && is_main(name, "t")) kind = Kind::InlineText, has_inline_text_ = true;
            break;
        default:
            break;
        }
        stack_.push_back(kind);
    }

    void end() override {
        Kind kind = stack_.back();
        stack_.pop_back();
        if (kind == Kind::Cell) finish_cell();
        else if (kind == Kind::Row) builder_.end_line();
    }

    void text(std::string_view chars) override {
        Kind kind = stack_.back();
        if (kind == Kind::Value) value_.append(chars);
        else if (kind == Kind::InlineText) inline_text_.append(chars);
    }

    bool done() const override { return builder_.full(); }

private:
    enum class Kind : uint8_t { None, Root, SheetData, Row, Cell, Value, Inline, InlineText, Other };

    void finish_cell() {
        const std::string& text = has_value_ ? value_ : inline_text_;
        if (shared_index_ && !text.empty()) {
            builder_.add_cell(shared_[shared_position(text)], 1, true);
            return;
        }
        builder_.add_cell(text);
    }

    size_t shared_position(const std::string& text) const {
        std::string_view digits = text;
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t' || digits.front() == '\n' || digits.front() == '\r'))
            digits.remove_prefix(1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\n' || digits.back() == '\r'))
            digits.remove_suffix(1);
        size_t index = 0;
        bool ok = !digits.empty() && digits.size() <= 18;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            index = index * 10 + static_cast<size_t>(c - '0');
        }
        if (!ok || index >= shared_.size())
            throw Error("Die Excel-Datei ist beschädigt: eine Zelle verweist auf den gemeinsamen Text \"" +
                        text.substr(0, 40) + "\", den es nicht gibt (" + std::to_string(shared_.size()) +
                        " gemeinsame Texte vorhanden).");
        return index;
    }

    LineTableBuilder& builder_;
    const std::vector<std::string_view>& shared_;
    std::vector<Kind> stack_;
    bool seen_sheet_data_ = false;
    bool has_value_ = false, has_inline_ = false, has_inline_text_ = false, shared_index_ = false;
    std::string value_, inline_text_;
};

}  // namespace

std::vector<std::string_view> _xlsx_shared_strings(zip* archive, Table& storage) {
    std::vector<std::string_view> strings;
    auto index = zip_member(archive, SHARED_STRINGS_PART);
    if (!index) return strings;
    SharedStringsHandler handler(storage, strings);
    parse_zip_member(archive, *index, SHARED_STRINGS_PART, handler);
    return strings;
}

Table _load_xlsx_rows(const std::string& path, std::optional<int64_t> limit) {
    ZipArchive archive = open_zip(path, "Excel-Datei");
    LineTableBuilder builder(limit, false);
    std::vector<std::string_view> shared = _xlsx_shared_strings(archive.get(), builder.storage());

    // The first worksheet part by name in plain byte order (sheet1.xml, sheet10.xml, sheet2.xml).
    std::optional<std::string> sheet_name;
    long long sheet_index = -1;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !std::string_view(name).starts_with(SHEET_PREFIX)) continue;
        if (!sheet_name || std::string_view(name) < *sheet_name) sheet_name = name, sheet_index = i;
    }
    if (!sheet_name) throw Error("Die Excel-Datei enthält kein Arbeitsblatt: " + path);

    SheetHandler handler(builder, shared);
    parse_zip_member(archive.get(), sheet_index, *sheet_name, handler);
    return builder.finish();
}

Table xlsx_table_from_xml(std::string_view shared_strings_xml, std::string_view sheet_xml, std::optional<int64_t> limit) {
    LineTableBuilder builder(limit, false);
    std::vector<std::string_view> shared;
    if (!shared_strings_xml.empty()) {
        SharedStringsHandler strings(builder.storage(), shared);
        parse_xml(shared_strings_xml, SHARED_STRINGS_PART, strings);
    }
    SheetHandler handler(builder, shared);
    parse_xml(sheet_xml, "xl/worksheets/sheet1.xml", handler);
    return builder.finish();
}

}  // namespace brivano::core
