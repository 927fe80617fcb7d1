#pragma once

#include "core/table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Dates, months and quarters as people write them ("01.03.2021", "März 2021", "Q1 2021", ...),
// read into the period keys "2021-03-01", "2021-03" and "2021-Q1". Pure functions, safe on any
// thread.
namespace brivano::core {

// How a slashed full date whose day and month could be either way round ("03/01/2021") is read.
// A column decides it once for all its values (see slash_order_of).
enum class SlashOrder : uint8_t { MonthFirst, DayFirst };

enum class PeriodForm : uint8_t { Year, Quarter, Month, Date };

// A calendar period: `part` is the quarter (1..4) or the month (1..12), `day` the day of a date.
struct CalendarPeriod {
    PeriodForm form = PeriodForm::Year;
    int year = 0;
    int part = 1;
    int day = 1;

    // "2021", "2021-Q1", "2021-03", "2021-03-01".
    std::string key() const;
    // The day number of the period's first day (see day_number).
    int64_t first_day() const;
};

// The quarter, month or date a whole label names, a date possibly followed by a time of day; its
// year is 19 or 20 and two digits. Nothing for any other label, for an impossible date
// ("31.02.2021") and for years alone, which the year rule of the period keys reads.
std::optional<CalendarPeriod> read_period_form(std::string_view label, SlashOrder order = SlashOrder::MonthFirst);

// Whether the label reads as a date, month or quarter in either slash order.
bool is_period_form(std::string_view label);

// Whether the label is a slashed full date whose first number is over 12, which can only be a day.
bool slash_date_day_first(std::string_view label);

// The order of a column: day first when one of its slashed full dates has a first number over 12,
// otherwise month first.
SlashOrder slash_order_of(const Table& table, size_t column);
SlashOrder slash_order_of(std::span<const std::string> labels);

// The calendar period a period key names: a key of four digits is a year; "YYYY-Qn", "YYYY-MM"
// and valid "YYYY-MM-DD" keys are quarters, months and dates. Nothing for other keys.
std::optional<CalendarPeriod> calendar_period_of_key(std::string_view key);

}  // namespace brivano::core
