#pragma once

#include "core/period_forms.h"
#include "core/spread_period.h"

#include "core/table.h"

#include <optional>
#include <string>
#include <string_view>

// The three canonical forms every cell is brought into before it is counted, compared or drawn:
// a category label, a period key and a number; plus the order of period keys, the number text of
// the exported CSV and safe file name stems. Pure functions, safe on any thread.
namespace brivano::core {

// Trimmed text form with every inner run of white space turned into one blank; no value gives
// empty text. Invalid UTF-8 comes out with U+FFFD in place of each bad sequence.
std::string normalize_label(std::string_view text);
std::string normalize_label(const Cell& value);

// The first ISO date (19xx/20xx-..-..) in the label; else the date, month or quarter the whole
// label is written as ("01.03.2021", "März 2021", "Q1 2021": see read_period_form) as its key
// "2021-03-01", "2021-03", "2021-Q1"; else the first year (19xx/20xx); else the first 32
// characters of the label. A spread period keeps its slot suffix behind its base period. `order`
// reads slashed dates whose day and month could be either way round (see slash_order_of).
std::string normalize_period(std::string_view text, SlashOrder order = SlashOrder::MonthFirst);
std::string normalize_period(const Cell& value, SlashOrder order = SlashOrder::MonthFirst);

// normalize_period of a text in one slash order, as a plain function for the column readers.
using PeriodReader = std::string (*)(std::string_view);
PeriodReader period_reader(SlashOrder order);

// A finite number read from the value, German or English grouping and decimal signs alike, or
// nothing. Integers and floating-point cells give their own value.
std::optional<double> to_number(std::string_view text);
std::optional<double> to_number(const Cell& value);

// The number of a text that is nothing but [sign] digits [one "," or "." and digits] with at
// most 15 digits, read exactly as to_number reads it; nothing for any other text (which
// to_number then reads the long way).
std::optional<double> _simple_number(std::string_view text);

// Sort key of a period: numbers, quarters, months and valid dates in class 0, all other texts in
// class 1 by their case-folded text. Class 0 orders by number, a calendar period counting as its
// year plus the part of the year before its first day (a year is its number); on the same day a
// year comes before its first quarter, a quarter before its first month, a month before its first
// date (`form`). Compare with <; equal keys keep their order in a stable sort.
struct PeriodSortKey {
    int rank = 1;
    double number = 0.0;
    int form = 0;  // PeriodForm of a calendar period; 0 for years and other numbers
    std::string folded;

    friend bool operator<(const PeriodSortKey& a, const PeriodSortKey& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank == 0) return a.number < b.number || (a.number == b.number && a.form < b.form);
        return a.folded < b.folded;
    }
    friend bool operator==(const PeriodSortKey& a, const PeriodSortKey& b) { return !(a < b) && !(b < a); }
};
PeriodSortKey _period_sort_key(std::string_view period);

// Number text of the exported CSV: integers without point, otherwise at most four decimals.
std::string _format_number(double value);

// A file name stem of ASCII letters, digits, "_", "." and "-", at most 120 characters.
std::string _safe_stem(std::string_view text);

// Whether the text holds 19 or 20 followed by two digits anywhere (also inside a longer number).
bool contains_year(std::string_view text);

// The day number of a proleptic Gregorian date (1 January of year 1 is day 1); nothing when the
// date does not exist.
std::optional<int64_t> day_number(int year, int month, int day);

}  // namespace brivano::core
