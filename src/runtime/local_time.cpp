/*
 * Turns a time stamp into local calendar fields and writes these as text. Both formatters build on
 * append_padded, so they share one rule for leading zeros. The text carries no time zone.
 */
#include "runtime/local_time.h"

#include <charconv>

namespace brivano::runtime {

namespace {

// Width is a minimum: 6 at width 2 becomes "06", while a five-digit year keeps all its digits.
void append_padded(std::string& out, int value, int width) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    int length = ec == std::errc() ? static_cast<int>(end - digits) : 0;
    for (int i = length; i < width; ++i) out += '0';
    out.append(digits, static_cast<size_t>(length));
}

}  // namespace

LocalDateTime local_time(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    // The two platform functions take their arguments in opposite order.
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    // The C library counts years from 1900 and months from 0, so 126 and 11 become 2026 and 12.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

LocalDateTime local_now() { return local_time(std::time(nullptr)); }

std::string iso_date_time(const LocalDateTime& t) {
    std::string out;
    append_padded(out, t.year, 4);
    out += '-';
    append_padded(out, t.month, 2);
    out += '-';
    append_padded(out, t.day, 2);
    out += 'T';
    append_padded(out, t.hour, 2);
    out += ':';
    append_padded(out, t.minute, 2);
    out += ':';
    append_padded(out, t.second, 2);
    return out;
}

// Without colons, which Windows forbids in file names; with four-digit years, names sort by time.
std::string compact_date_time(const LocalDateTime& t) {
    std::string out;
    append_padded(out, t.year, 4);
    append_padded(out, t.month, 2);
    append_padded(out, t.day, 2);
    out += '-';
    append_padded(out, t.hour, 2);
    append_padded(out, t.minute, 2);
    append_padded(out, t.second, 2);
    return out;
}

}  // namespace brivano::runtime
