/*
 * Turns spreadsheet date values into text: Excel serial numbers according to the kind of their
 * number format, OpenDocument dates by parsing them. For a workbook, StylesHandler collects format
 * codes and the style list from the styles XML, kinds() resolves them to one DateFormKind per
 * style, and XlsxDateStyles keeps that list with the 1904 flag. cell_text then looks up the cell's
 * style, parses the stored value and passes it to excel_serial_text. Dates from both sources
 * become whole days since 1970 plus seconds of the day, which moment_text formats. An empty
 * optional means that there is no date to show.
 */
#include "core/readers/workbook_dates.h"

#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "core/readers/text_util.h"
#include "core/readers/xlsx_reader.h"
#include "core/readers/xml_stream.h"
#include "core/readers/zip_archive.h"

namespace brivano::core {

namespace {

const std::string STYLES_PART = "xl/styles.xml";
constexpr int64_t SECONDS_PER_DAY = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Hinnant's civil algorithms).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day is the last day of its year and needs no case of
    // its own. January and February belong to the year before.
    y -= m <= 2;
    // Integer division cuts toward zero, so 399 is subtracted first to round negative years down.
    // That keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. For 1 January 1900 m is 1, which gives (153 * 10 + 2) /
    // 5 + 0 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves the origin from 1 March of year 0 to 1
    // January 1970. 1 January 1900 gives 4 * 146097 + 109513 - 719468 = -25567.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct CivilDate {
    int64_t year;
    unsigned month, day;
};

// The inverse of days_from_civil over the same March-based eras. ods_date_value_text relies on
// this round trip to find impossible dates.
CivilDate civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take the leap days out of doe, so that the last day of a leap year does not
    // spill into the next year when dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February. Those belong to the
    // next calendar year, hence the added 1 in the result.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Pads on the left and never cuts: a value wider than `width` is written in full. The value must
// not be negative, as the zeros would stand before its minus sign.
void append_padded(std::string& out, int64_t value, int width) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    for (int n = static_cast<int>(end - buffer); n < width; ++n) out.push_back('0');
    out.append(buffer, end);
}

// Expects seconds that are not negative. Hours are not wrapped at 24; the callers pass less than
// one day.
std::string clock_text(int64_t seconds) {
    std::string out;
    append_padded(out, seconds / 3600, 2);
    out.push_back(':');
    append_padded(out, seconds / 60 % 60, 2);
    out.push_back(':');
    append_padded(out, seconds % 60, 2);
    return out;
}

// "YYYY-MM-DD" and " HH:MM:SS" when there is a time of day; nothing outside the years 1 to 9999.
std::optional<std::string> moment_text(int64_t unix_days, int64_t seconds) {
    CivilDate date = civil_from_days(unix_days);
    // Also the effective upper limit for Excel serials: excel_serial_text lets values up to 1e7
    // through, which lie far beyond the year 9999.
    if (date.year < 1 || date.year > 9999) return std::nullopt;
    std::string out;
    append_padded(out, date.year, 4);
    out.push_back('-');
    append_padded(out, date.month, 2);
    out.push_back('-');
    append_padded(out, date.day, 2);
    if (seconds > 0) out += " " + clock_text(seconds);
    return out;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// A bracket holding only one repeated h, m or s is an elapsed time ([h], [mm], [ss]).
char elapsed_part(std::string_view inside) {
    // The zero character means "no elapsed time", so the result can be tested as a condition.
    // [Red] fails on its first letter, [hm] on its second.
    if (inside.empty()) return 0;
    char first = lower(inside.front());
    if (first != 'h' && first != 'm' && first != 's') return 0;
    for (char c : inside)
        if (lower(c) != first) return 0;
    return first;
}

// The whole trimmed text must be a decimal integer: "12" gives 12, while "", "+5", "1.5" and
// values beyond int64_t give nothing. A minus sign is accepted, so kind_of_style checks the range
// itself.
std::optional<int64_t> whole_number(std::string_view text) {
    text = trim_space(text);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The attributes are alternating names and values, ended by a null pointer.
const char* plain_attribute(const char** attributes, const char* name) {
    for (const char** a = attributes; *a; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
}

bool is_main(std::string_view name, std::string_view local) { return xml_name_is(name, XLSX_MAIN_NS, local); }

// numFmts (id → code) and cellXfs (the number format id of each style, in order).
class StylesHandler : public XmlHandler {
public:
    void start(std::string_view name, const char** attributes) override {
        // Depth 1 is the root, 2 a list and 3 an entry of it. An xf in another list, such as
        // cellStyleXfs, finds in_ at None and is not counted.
        size_t depth = ++depth_;
        if (depth == 2 && is_main(name, "numFmts"))
            in_ = List::NumFmts;
        else if (depth == 2 && is_main(name, "cellXfs"))
            in_ = List::CellXfs;
        else if (depth == 3 && in_ == List::NumFmts && is_main(name, "numFmt")) {
            // An entry without id or code, or with an unreadable id, is skipped. When an id is
            // repeated, the last code stays.
            const char* id = plain_attribute(attributes, "numFmtId");
            const char* code = plain_attribute(attributes, "formatCode");
            if (id && code)
                if (auto number = whole_number(id)) codes_[*number] = excel_format_kind(code);
        } else if (depth == 3 && in_ == List::CellXfs && is_main(name, "xf")) {
            const char* id = plain_attribute(attributes, "numFmtId");
            // Every xf in the list adds one entry, even without a usable id, because cells name
            // their style by position. Id 0 is a plain number among the built-in formats.
            xf_formats_.push_back(id ? whole_number(id).value_or(0) : 0);
        }
    }
    void end() override {
        // Compares the depth before lowering it, so the list is left when its own depth 2 element
        // closes.
        if (depth_-- == 2) in_ = List::None;
    }
    void text(std::string_view) override {}

    // Meant to run after the parse, so the result does not depend on whether numFmts or cellXfs
    // came first. A code written in the workbook wins over the built-in meaning of the same id.
    std::vector<DateFormKind> kinds() const {
        std::vector<DateFormKind> out;
        out.reserve(xf_formats_.size());
        for (int64_t id : xf_formats_) {
            auto own = codes_.find(id);
            out.push_back(own != codes_.end() ? own->second : excel_builtin_format_kind(id));
        }
        return out;
    }

private:
    enum class List : uint8_t { None, NumFmts, CellXfs };
    size_t depth_ = 0;
    List in_ = List::None;
    std::map<int64_t, DateFormKind> codes_;
    std::vector<int64_t> xf_formats_;
};

}  // namespace

// The first loop reduces the code to its ordered parts, the second decides what each m means.
// "yyyy-mm-dd hh:mm" becomes y, m, d, h, m and is a Date, "[h]:mm" becomes h, m and is a Time, and
// "#,##0.00" has no part and is a Number.
DateFormKind excel_format_kind(std::string_view code) {
    // The date and time parts in order: y, m, d, h, s (an elapsed bracket as h, m or s, marked so
    // that its m is never a month).
    struct Part {
        char letter;
        bool elapsed;
    };
    std::vector<Part> parts;
    for (size_t i = 0; i < code.size();) {
        char c = code[i];
        if (c == '"') {
            // Without a closing quote the rest of the code counts as quoted text.
            size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skips the mark and the character it applies to. If the mark comes last, i passes the
            // end and the loop stops.
            i += 2;
        } else if (c == '[') {
            size_t close = code.find(']', i + 1);
            std::string_view inside =
                code.substr(i + 1, (close == std::string_view::npos ? code.size() : close) - i - 1);
            // Other brackets are dropped whole, so the d in [Red] is not taken for a day.
            if (char part = elapsed_part(inside)) parts.push_back({part, true});
            i = close == std::string_view::npos ? code.size() : close + 1;
        } else if (starts_with_ignoring_case(code.substr(i), "am/pm")) {
            // Skipped as a unit, so its m is read neither as month nor as minutes.
            i += 5;
        } else if (starts_with_ignoring_case(code.substr(i), "a/p")) {
            i += 3;
        } else {
            char l = lower(c);
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
                // A run such as yyyy is one part. A plain letter after an elapsed bracket still
                // starts a part of its own, since only the bracket's m is barred from being a
                // month.
                if (parts.empty() || parts.back().letter != l || parts.back().elapsed) parts.push_back({l, false});
            }
            ++i;
        }
    }
    if (parts.empty()) return DateFormKind::Number;
    bool date = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        char l = parts[i].letter;
        if (l == 'y' || l == 'd') date = true;
        if (l == 'm' && !parts[i].elapsed) {
            // The nearest part on each side that is not an m decides. In "h:mm" it is the h
            // before, in "mm:ss" the s after, so both are times; "mmm" alone has neither and is a
            // month.
            bool after_hour = false, before_second = false;
            for (size_t j = i; j-- > 0;)
                if (parts[j].letter != 'm') {
                    after_hour = parts[j].letter == 'h';
                    break;
                }
            for (size_t j = i + 1; j < parts.size(); ++j)
                if (parts[j].letter != 'm') {
                    before_second = parts[j].letter == 's';
                    break;
                }
            if (!after_hour && !before_second) date = true;
        }
    }
    return date ? DateFormKind::Date : DateFormKind::Time;
}

DateFormKind excel_builtin_format_kind(int64_t id) {
    // 14-17 and 22 dates, 18-21 and 45-47 times; 27-36 and 50-58 are the dates and times of East
    // Asian locales, written without their code.
    if ((id >= 14 && id <= 17) || id == 22) return DateFormKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return DateFormKind::Time;
    // 55 and 56 also lie in the range 50 to 58 of the next test, so this one must come first.
    if ((id >= 32 && id <= 35) || id == 55 || id == 56) return DateFormKind::Time;
    if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58)) return DateFormKind::Date;
    return DateFormKind::Number;
}

std::optional<std::string> excel_serial_text(double serial, bool date1904, DateFormKind kind) {
    // The limits also keep the product below within reach of llround: 1e7 days are 8.64e11
    // seconds.
    if (kind == DateFormKind::Number || !std::isfinite(serial) || serial < 0 || serial > 1e7) return std::nullopt;
    // Rounding comes before the split so that a carry reaches the day: 45292.999999 becomes day
    // 45293 with 0 seconds, not a time of 24:00:00.
    const int64_t total = std::llround(serial * SECONDS_PER_DAY);
    const int64_t days = total / SECONDS_PER_DAY, seconds = total % SECONDS_PER_DAY;
    // Stands before the epoch rules, because a time of day needs no date: 0.5 gives "12:00:00" in
    // both date systems, although serial 0 is no date in the 1900 system.
    if (kind == DateFormKind::Time && days == 0) return clock_text(seconds);
    if (date1904) return moment_text(days_from_civil(1904, 1, 1) + days, seconds);
    // Only the 1900 system gets here. In the 1904 system serial 0 is 1 January 1904 and 60 is an
    // ordinary day.
    if (days == 0 || days == 60) return std::nullopt;
    // Serial 1 is 1 January 1900; from serial 61 on the fictitious 29 February is skipped.
    const int64_t epoch = days < 60 ? days_from_civil(1899, 12, 31) : days_from_civil(1899, 12, 30);
    // Serial 59 gives 28 February 1900 and 61 gives 1 March 1900. 45292.5 gives day 19723 since
    // 1970 and 43200 seconds, so "2024-01-01 12:00:00".
    return moment_text(epoch + days, seconds);
}

std::optional<std::string> excel_serial_text(std::string_view value, bool date1904, DateFormKind kind) {
    if (kind == DateFormKind::Number) return std::nullopt;
    value = trim_space(value);
    double serial = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), serial);
    // The number must fill the whole text. from_chars also reads "inf" and "nan", which the other
    // overload drops with its finite test.
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return excel_serial_text(serial, date1904, kind);
}

std::optional<std::string> ods_date_value_text(std::string_view value) {
    value = trim_space(value);
    // [-]YYYY-MM-DD; a year may have more digits, but only 1 to 9999 are kept.
    auto digits = [&](size_t at, size_t count) -> std::optional<int64_t> {
        // This test lets the callers below ask for positions beyond the end of a short value.
        if (at + count > value.size()) return std::nullopt;
        int64_t n = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (value[i] < '0' || value[i] > '9') return std::nullopt;
            n = n * 10 + (value[i] - '0');
        }
        return n;
    };
    if (value.size() < 10) return std::nullopt;
    auto year = digits(0, 4);
    if (!year || value[4] != '-' || value[7] != '-') return std::nullopt;
    auto month = digits(5, 2), day = digits(8, 2);
    if (!month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    const int64_t unix_days = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Surplus days run on into the next month: 2015-02-30 comes back as 2 March, so the month
    // differs.
    CivilDate check = civil_from_days(unix_days);
    if (check.month != *month || check.day != *day) return std::nullopt;  // 30 February
    std::string_view rest = value.substr(10);
    double seconds = 0;
    if (!rest.empty() && rest.front() == 'T') {
        auto hour = digits(11, 2), minute = digits(14, 2);
        // digits(14, 2) succeeds only with 16 characters or more, and the size is tested before
        // position 16 is read. Hour 24 passes and carries over: "2015-01-01T24:00:00" gives
        // "2015-01-02".
        if (!hour || !minute || value.size() < 19 || value[13] != ':' || value[16] != ':' || *hour > 24 || *minute > 59)
            return std::nullopt;
        // Seconds with an optional fraction, up to a zone ("Z", "+01:00") that is not used.
        size_t end = 17;
        while (end < value.size() && ((value[end] >= '0' && value[end] <= '9') || value[end] == '.')) ++end;
        double second = 0;
        auto [stop, error] = std::from_chars(value.data() + 17, value.data() + end, second);
        // The limit of 61 admits a leap second. A second dot, as in "1.2.3", stops from_chars
        // early and is refused here.
        if (error != std::errc() || stop != value.data() + end || second >= 61) return std::nullopt;
        std::string_view zone = value.substr(end);
        if (!zone.empty() && zone != "Z" && zone.front() != '+' && zone.front() != '-') return std::nullopt;
        seconds = static_cast<double>(*hour * 3600 + *minute * 60) + second;
    } else if (!rest.empty() && rest.front() != 'Z' && rest.front() != '+' && rest.front() != '-') {
        return std::nullopt;
    }
    // Rounding can fill the day: 23:59:59.5 becomes 86400 seconds, which adds one day and leaves
    // no time of day.
    const int64_t total = std::llround(seconds);
    return moment_text(unix_days + total / SECONDS_PER_DAY, total % SECONDS_PER_DAY);
}

XlsxDateStyles XlsxDateStyles::from_styles_xml(std::string_view styles_xml, bool date1904) {
    XlsxDateStyles styles;
    std::vector<DateFormKind> kinds;
    if (!styles_xml.empty()) {
        StylesHandler handler;
        parse_xml(styles_xml, STYLES_PART, handler);
        kinds = handler.kinds();
    }
    styles.set_styles(std::move(kinds), date1904);
    return styles;
}

XlsxDateStyles XlsxDateStyles::from_archive(zip* archive, bool date1904, MemoryBudget& budget) {
    XlsxDateStyles styles;
    std::vector<DateFormKind> kinds;
    // Without the part the list of kinds stays empty, so no cell of the workbook is a date.
    if (auto part = zip_member(archive, STYLES_PART)) {
        StylesHandler handler;
        parse_zip_member(archive, *part, STYLES_PART, handler, budget);
        kinds = handler.kinds();
    }
    styles.set_styles(std::move(kinds), date1904);
    return styles;
}

// Works out any_dates_ afresh, so a further call replaces the earlier styles completely.
void XlsxDateStyles::set_styles(std::vector<DateFormKind> kinds, bool date1904) {
    styles_ = std::move(kinds);
    date1904_ = date1904;
    any_dates_ = false;
    for (DateFormKind kind : styles_)
        if (kind != DateFormKind::Number) any_dates_ = true;
}

DateFormKind XlsxDateStyles::kind_of_style(std::string_view style_index) const {
    std::optional<int64_t> index = whole_number(style_index);
    // An unreadable, negative or too large index counts as Number, for which cell_text returns
    // nothing.
    if (!index || *index < 0 || static_cast<uint64_t>(*index) >= styles_.size()) return DateFormKind::Number;
    return styles_[static_cast<size_t>(*index)];
}

std::optional<std::string> XlsxDateStyles::cell_text(std::string_view style_index, std::string_view value) const {
    // Shortcut for workbooks without a date style: neither the index nor the value is parsed.
    if (!any_dates_) return std::nullopt;
    return excel_serial_text(value, date1904_, kind_of_style(style_index));
}

}  // namespace brivano::core
