#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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
template <class Sink>
void tokenize_csv(std::string_view text, const Dialect& dialect, Sink& sink) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char delimiter = dialect.delimiter;
    const char quote = dialect.quote;
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(delimiter)] = true;
    stops[static_cast<unsigned char>('\n')] = true;
    stops[static_cast<unsigned char>('\r')] = true;
    std::string scratch;

    auto scan_unquoted = [&](const char* from) {
        while (from < end && !stops[static_cast<unsigned char>(*from)]) ++from;
        return from;
    };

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
                } else if (close + 1 == end || stops[static_cast<unsigned char>(close[1])]) {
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
                                break;
                            }
                            scratch.append(from, close);
                            p = close + 1;
                            continue;
                        }
                        const char* from = p;
                        p = scan_unquoted(p);
                        scratch.append(from, p);
                        break;
                    }
                    sink.field(std::string_view(scratch), true);
                }
            } else {
                const char* start = p;
                p = scan_unquoted(p);
                sink.field(std::string_view(start, static_cast<size_t>(p - start)), false);
            }
            if (p < end && *p == delimiter) {
                ++p;
                continue;
            }
            // End of the line or of the text.
            if (p < end) {
                if (*p == '\r' && p + 1 < end && p[1] == '\n') p += 2;
                else ++p;
            }
            if (!sink.end_record()) return;
            break;
        }
    }
}

}  // namespace brivano::core
