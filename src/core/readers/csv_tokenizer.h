#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/readers/byte_scan.h"

namespace brivano::core {

// How delimited text is split into records and fields.
struct Dialect {
    char delimiter = ',';
    char quote = '"';
    // Blanks right after a delimiter are not part of the next field.
    bool skip_initial_space = false;

    bool operator==(const Dialect&) const = default;
};

// Splits delimited text into records without allocating per field.
//
// The rules are those of the common CSV readers:
// - a record ends at "\n", "\r" or "\r\n" outside quotes; completely empty lines are no records;
// - a field that starts with the quote character (after skipped blanks) is quoted: it runs to the
//   next quote character that is not doubled, and may hold delimiters and line breaks; a doubled
//   quote character inside it is always one quote character;
// - characters after the closing quote up to the next delimiter belong to the field ("ab"c -> abc);
//   a quote character in the middle of an unquoted field is an ordinary character;
// - an unclosed quote runs to the end of the text (the field is kept, nothing is lost);
// - a delimiter at the very end gives a last, empty field.
//
// The sink receives, for every record: begin_record(), then field(text, transient) for each field,
// then end_record(), which returns false to stop. `transient` fields point into a scratch buffer
// that is reused for the next field; the others point into `text` itself.
// Finds the next delimiter or line-end byte. It keeps the positions of those bytes for 64 bytes
// at a time as a bit mask, so that most fields cost one bit search instead of a byte loop.
class StopFinder {
public:
    StopFinder(const char* begin, const char* end, char delimiter)
        : end_(end), delimiter_(delimiter), block_(begin), mask_(0) {
        refill(begin);
    }

    // The first stop byte at or after p, or the end of the text.
    const char* next(const char* p) {
        for (;;) {
            if (p < block_ || p >= block_ + 64) refill(p);
            uint64_t mask = mask_ >> (p - block_);
            if (mask) return p + lowest_bit(mask);
            p = block_ + 64;
            if (p >= end_) return end_;
        }
    }

private:
    void refill(const char* p) {
        block_ = p;
        size_t left = static_cast<size_t>(end_ - p);
        mask_ = left >= 64 ? byte_mask64(p, delimiter_, '\n', '\r') : byte_mask64_tail(p, left, delimiter_, '\n', '\r');
    }

    const char* end_;
    char delimiter_;
    const char* block_;
    uint64_t mask_;
};

// Where tokenizing stopped: the offset after the last record read, and whether the text ended
// inside a quoted field.
struct TokenizeEnd {
    size_t offset = 0;
    bool open_quote = false;
};

template <class Sink>
TokenizeEnd tokenize_csv(std::string_view text, const Dialect& dialect, Sink& sink) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char delimiter = dialect.delimiter;
    const char quote = dialect.quote;
    StopFinder stops(p, end, delimiter);
    auto is_stop = [&](char c) { return c == delimiter || c == '\n' || c == '\r'; };
    std::string scratch;
    bool open_quote = false;

    while (p < end) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (*p == '\r') {
            ++p;
            if (p < end && *p == '\n') ++p;
            continue;
        }
        sink.begin_record();
        for (;;) {
            if (dialect.skip_initial_space)
                while (p < end && *p == ' ') ++p;
            if (p < end && *p == quote) {
                const char* start = ++p;
                const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
                if (!close) {
                    sink.field(std::string_view(start, static_cast<size_t>(end - start)), false);
                    p = end;
                    open_quote = true;
                } else if (close + 1 == end || is_stop(close[1])) {
                    // The common quoted field: no doubled quotes, nothing after the closing quote.
                    sink.field(std::string_view(start, static_cast<size_t>(close - start)), false);
                    p = close + 1;
                } else {
                    scratch.assign(start, close);
                    p = close + 1;
                    for (;;) {
                        if (p < end && *p == quote) {
                            scratch.push_back(quote);
                            const char* from = ++p;
                            close = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
                            if (!close) {
                                scratch.append(from, end);
                                p = end;
                                open_quote = true;
                                break;
                            }
                            scratch.append(from, close);
                            p = close + 1;
                            continue;
                        }
                        const char* from = p;
                        p = stops.next(p);
                        scratch.append(from, p);
                        break;
                    }
                    sink.field(std::string_view(scratch), true);
                }
            } else {
                const char* start = p;
                p = stops.next(p);
                sink.field(std::string_view(start, static_cast<size_t>(p - start)), false);
            }
            if (p < end && *p == delimiter) {
                ++p;
                continue;
            }
            // End of the line or of the text.
            if (p < end) {
                if (*p == '\r' && p + 1 < end && p[1] == '\n')
                    p += 2;
                else
                    ++p;
            }
            if (!sink.end_record()) return {static_cast<size_t>(p - text.data()), open_quote};
            break;
        }
    }
    return {text.size(), open_quote};
}

}  // namespace brivano::core
