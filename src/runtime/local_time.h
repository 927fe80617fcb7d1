#pragma once

#include <ctime>
#include <string>

namespace brivano::runtime {

// A moment in local time, to the second. Formatted by hand so that no locale touches the digits.
struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalDateTime local_time(std::time_t moment);
LocalDateTime local_now();

// "2026-12-15T06:30:00"
std::string iso_date_time(const LocalDateTime& t);

// "20261215-063000", for file names
std::string compact_date_time(const LocalDateTime& t);

}  // namespace brivano::runtime
