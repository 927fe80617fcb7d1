#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace brivano::core {

class MemoryBudget;

// Spreadsheets store a date as a number and let its display format make it a date. The readers
// give such cells the text a CSV export of the sheet would hold: "YYYY-MM-DD", with
// " HH:MM:SS" when the value has a time of day, so periods sort and normalise like text dates.

// What a number format shows of a number.
enum class DateFormKind : uint8_t {
    Number,  // no date or time parts
    Date,    // date parts, maybe with time parts
    Time,    // time parts only (a time of day or a duration)
};

// The kind of an Excel number format code. Date and time parts count only outside quoted text,
// escaped characters (\x, _x, *x) and bracketed sections ([Red], [$-409]); an elapsed-time
// bracket ([h], [mm], [ss]) is a time part. "m" is minutes next to hours or seconds, else months.
DateFormKind excel_format_kind(std::string_view format_code);

// The kind of a built-in number format id (those a workbook uses without writing their code).
DateFormKind excel_builtin_format_kind(int64_t id);

// The text of an Excel serial number under a date format: days since the workbook's epoch with
// the time of day as fraction, rounded to the second. In the 1900 system serial 60 stands for the
// 29 February 1900 that never was, and serial 0 for the day before 1 January 1900: neither is a
// date. A time-only format on a value under one day gives "HH:MM:SS". Nothing for serials that
// are negative, not finite, no date (see above) or beyond 9999-12-31.
std::optional<std::string> excel_serial_text(double serial, bool date1904, DateFormKind kind);

// The same for the text of a cell's stored value; nothing when it is not a plain number.
std::optional<std::string> excel_serial_text(std::string_view value, bool date1904, DateFormKind kind);

// An OpenDocument date value ("2015-01-01", "2015-01-01T13:45:00.5", optionally with a zone
// that is ignored) in the same form: the time of day only when it is not midnight once rounded
// to the second. Nothing when it cannot be read or lies outside the years 1 to 9999.
std::optional<std::string> ods_date_value_text(std::string_view value);

// The date knowledge of one workbook: which cell styles (the `s` index of a cell, a position in
// the cellXfs list of "xl/styles.xml") show dates, and whether the workbook counts days from
// 1904. A style index out of range is no date.
class XlsxDateStyles {
public:
    XlsxDateStyles() = default;
    // From the XML of "xl/styles.xml" (empty: no styles).
    static XlsxDateStyles from_styles_xml(std::string_view styles_xml, bool date1904);
    // From the styles part of an open workbook (none without it) and the workbook's date system.
    static XlsxDateStyles from_archive(zip* archive, bool date1904, MemoryBudget& budget);

    DateFormKind kind_of_style(std::string_view style_index) const;
    bool date1904() const { return date1904_; }
    bool any_dates() const { return any_dates_; }

    // The text a numeric cell of that style shows as a date, or nothing to keep its stored text.
    std::optional<std::string> cell_text(std::string_view style_index, std::string_view value) const;

    // Only for building: the kinds of the styles in cellXfs order.
    void set_styles(std::vector<DateFormKind> kinds, bool date1904);

private:
    std::vector<DateFormKind> styles_;
    bool date1904_ = false;
    bool any_dates_ = false;
};

}  // namespace brivano::core
