/*
 * Builds label text for numbers and cells. write_float does the floating-point layout:
 * std::to_chars finds the digits, which are split into sign, digits and exponent and then laid out
 * again. float_text and number_text both use it, and cell_text hands number_text the cells that
 * are neither null, text nor blob. fixed_text formats on its own and turns to float_text only when
 * its buffer is too small.
 */
#include "core/text_form.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brivano::core {

namespace {

// No bound is checked against the caller's buffer and no terminator is written. The longest result
// has 24 characters: sign, 17 digits, point, e, sign and three exponent digits.
size_t write_float(double value, char* out) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+04", reformatted below.
    char sci[40];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    (void)ec;
    char* p = sci;
    size_t n = 0;
    if (*p == '-') {
        out[n++] = '-';
        ++p;
    }
    char digits[24];
    size_t count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    // std::from_chars accepts a minus but no plus, so a plus is stepped over first.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out[n++] = '0';
            out[n++] = '.';
            // 1.25e-03 gets two zeros here and becomes 0.00125.
            for (int i = -1; i > exponent; --i) out[n++] = '0';
            for (size_t i = 0; i < count; ++i) out[n++] = digits[i];
        } else {
            // 1.5e+03 gives four whole places for two digits, so zeros fill up to 1500 and the
            // last branch adds the 0 of 1500.0.
            size_t whole = static_cast<size_t>(exponent) + 1;
            for (size_t i = 0; i < whole; ++i) out[n++] = i < count ? digits[i] : '0';
            out[n++] = '.';
            if (count > whole)
                for (size_t i = whole; i < count; ++i) out[n++] = digits[i];
            else
                out[n++] = '0';
        }
        return n;
    }
    out[n++] = digits[0];
    if (count > 1) {
        out[n++] = '.';
        for (size_t i = 1; i < count; ++i) out[n++] = digits[i];
    }
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out[n++] = '0';
    auto written = std::to_chars(out + n, out + n + 8, magnitude);
    return static_cast<size_t>(written.ptr - out);
}

}  // namespace

std::string float_text(double value) {
    char buffer[40];
    return std::string(buffer, write_float(value, buffer));
}

size_t number_text(const Cell& cell, char* buffer) {
    switch (cell.type) {
        case CellType::Integer:
            return static_cast<size_t>(std::to_chars(buffer, buffer + 32, cell.integer).ptr - buffer);
        case CellType::Real: return write_float(cell.real, buffer);
        default: return 0;
    }
}

std::string cell_text(const Cell& cell) {
    switch (cell.type) {
        case CellType::Null: return {};
        case CellType::Text:
        case CellType::Blob: return std::string(cell.text());
        default: {
            char buffer[40];
            return std::string(buffer, number_text(cell, buffer));
        }
    }
}

std::string fixed_text(double value, int decimals) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // The largest doubles have 309 digits before the point, so only a very high `decimals`
    // overflows the buffer.
    if (ec != std::errc()) return float_text(value);
    return std::string(buffer, end);
}

}  // namespace brivano::core
