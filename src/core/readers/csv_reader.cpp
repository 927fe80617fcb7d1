#include "core/readers/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/error.h"
#include "core/memory_advice.h"
#include "core/messages.h"
#include "core/readers/byte_scan.h"
#include "core/readers/csv_rows.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/dialect.h"
#include "core/readers/file_io.h"
#include "core/readers/text_util.h"
#include "core/unicode.h"

namespace brivano::core {

namespace {

constexpr size_t PARALLEL_CHECK_BYTES = 8 << 20;

}  // namespace

int64_t count_line_ends(std::string_view text) {
    // Line ends: every "\n", and every "\r" that is not followed by "\n".
    const char* p = text.data();
    const size_t size = text.size();
    int64_t lines = 0;
    size_t at = 0;
#ifdef BRIVANO_SSE2
    // Sixteen byte counters at a time, summed before they can overflow.
    const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (at + 17 <= size) {
        __m128i counters = zero;
        for (int round = 0; round < 255 && at + 17 <= size; ++round, at += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
            __m128i ends =
                _mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_andnot_si128(_mm_cmpeq_epi8(next, nl), _mm_cmpeq_epi8(v, cr)));
            counters = _mm_sub_epi8(counters, ends);
        }
        __m128i sums = _mm_sad_epu8(counters, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; at < size; ++at) {
        if (p[at] == '\n')
            ++lines;
        else if (p[at] == '\r' && (at + 1 == size || p[at + 1] != '\n'))
            ++lines;
    }
    return lines;
}

int64_t count_text_lines(std::string_view text) {
    bool open_last_line = !text.empty() && text.back() != '\n' && text.back() != '\r';
    return count_line_ends(text) + (open_last_line ? 1 : 0);
}

TextCheck check_text(const char* data, size_t size, size_t split, const std::function<void(size_t, size_t)>& fill) {
    auto view = [data](size_t begin, size_t end) { return std::string_view(data + begin, end - begin); };
    auto sequential = [&] {
        if (fill) fill(0, size);
        int64_t ends = count_line_ends(view(0, size));
        return TextCheck{valid_utf8_prefix(view(0, size)) == size, ends, size, ends};
    };
    if (split == 0 || split >= size) return sequential();

    struct Half {
        size_t start = 0;  // where its first whole character begins
        size_t valid = 0;  // end of its well-formed prefix
        int64_t ends = 0;
        std::exception_ptr error;
    } first, second;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                if (fill) fill(split, size);
                // Bytes that continue a character begun before the split are checked with it below.
                second.start = split;
                while (second.start < size && second.start - split < 3 &&
                       (static_cast<unsigned char>(data[second.start]) & 0xC0) == 0x80)
                    ++second.start;
                second.valid = second.start + valid_utf8_prefix(view(second.start, size));
                second.ends = count_line_ends(view(split, size));
            } catch (...) {
                second.error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return sequential();  // no second thread to be had
    }
    try {
        if (fill) fill(0, split);
        first.valid = valid_utf8_prefix(view(0, split));
        first.ends = count_line_ends(view(0, split));
    } catch (...) {
        first.error = std::current_exception();
    }
    helper.join();
    if (first.error) std::rethrow_exception(first.error);
    if (second.error) std::rethrow_exception(second.error);

    bool well_formed = second.valid == size;
    if (well_formed && (first.valid < split || second.start > split)) {
        // The character across the split (or the first fault) is checked whole now.
        well_formed = first.valid + valid_utf8_prefix(view(first.valid, second.start)) == second.start;
    }
    // A "\r" just before the split was counted as a line end of its own.
    int64_t ends = first.ends + second.ends - (data[split - 1] == '\r' && data[split] == '\n' ? 1 : 0);
    return TextCheck{well_formed, ends, split, first.ends};
}

namespace {

std::string decode_utf16(std::string_view bytes, bool little, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto unit = [&](size_t i) -> uint32_t {
        return little ? byte(i) | (uint32_t{byte(i + 1)} << 8) : (uint32_t{byte(i)} << 8) | byte(i + 1);
    };
    constexpr uint32_t REPLACEMENT = 0xFFFD;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (; at + 1 < bytes.size(); at += 2) {
        uint32_t u = unit(at);
        if (u >= 0xD800 && u <= 0xDBFF && at + 3 < bytes.size()) {
            uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unicode::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        unicode::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT : u);
    }
    if (at < bytes.size()) unicode::append_utf8(out, REPLACEMENT);
    return out;
}

// UTF-16 without a mark, from the first pairs of bytes: 1 little-endian, 2 big-endian, 0 neither.
int unmarked_utf16(std::string_view bytes) {
    const size_t pairs = std::min<size_t>(bytes.size(), 4096) / 2;
    if (pairs < 2) return 0;
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < pairs; ++i) {
        even += bytes[2 * i] == '\0' ? 1 : 0;
        odd += bytes[2 * i + 1] == '\0' ? 1 : 0;
    }
    if (odd * 10 >= pairs * 9 && even * 10 < pairs) return 1;
    if (even * 10 >= pairs * 9 && odd * 10 < pairs) return 2;
    return 0;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFF && second == 0xFE) return decode_utf16(bytes, true, 2);  // the mark itself is not text
    if (first == 0xFE && second == 0xFF) return decode_utf16(bytes, false, 2);
    if (const int order = unmarked_utf16(bytes)) return decode_utf16(bytes, order == 1, 0);
    return std::nullopt;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) append_windows_1252(out, static_cast<unsigned char>(c));
    return out;
}

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Every leading byte-order mark: a file saved twice through a converter may carry two.
size_t leading_marks(std::string_view text) {
    size_t skip = 0;
    while (text.substr(skip).starts_with(BOM)) skip += BOM.size();
    return skip;
}

// Text that is no valid UTF-8: marked as UTF-8, its ill-formed bytes become U+FFFD; unmarked, its
// valid UTF-8 stays and only the bytes that belong to no valid sequence are read as Windows-1252
// (a pure Windows-1252 file has hardly a byte pair that is valid UTF-8). Line ends keep their
// places either way.
std::string decoded_non_utf8(std::string_view bytes) {
    return bytes.starts_with(BOM) ? *repair_utf8(bytes) : windows_1252_where_not_utf8(bytes);
}

// The text without the NUL bytes an interrupted copy leaves at the end of a file.
std::string_view without_nul_padding(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return text;
}

// NUL bytes left after decoding are no text: they would end up in names and labels.
void refuse_nul_bytes(std::string_view text) {
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) throw Error(std::string(NUL_BYTES_MESSAGE));
}

// The rows of a text once it is checked and held by the table (repaired first when it was not
// well-formed).
Table rows_from_checked(Table table, std::string_view all, TextCheck check, const ReadRequest& request,
                        MemoryBudget& budget) {
    request.check_stop();
    ReadRequest bounded = request;
    if (bounded.limit && *bounded.limit < 0) bounded.limit = 0;
    const std::optional<int64_t>& limit = bounded.limit;
    size_t size = all.size();
    size_t skip = leading_marks(all);
    std::string_view text = all.substr(skip);
    bool open_last_line = !text.empty() && text.back() != '\n' && text.back() != '\r';
    int64_t lines = check.line_ends + (open_last_line ? 1 : 0);
    const DelimitedShape shape = sniff_table(text);
    const Dialect& dialect = shape.dialect;
    if (shape.start > 0) {
        // The title lines above the table are not read: the text begins at its header.
        const int64_t ends_above = count_line_ends(text.substr(0, shape.start));
        lines -= ends_above;
        check.split_ends -= ends_above;
        skip += shape.start;
        text = all.substr(skip);
    }
    SkippedLines skipped{shape.lines_above, 0};

    int64_t total = std::max<int64_t>(0, lines - 1);
    if (limit) total = std::min(total, *limit);

    // Big texts are tokenized in two parts at once, split after the first line end past the
    // middle at which the check split. (A repaired text has moved, and with a limit the second
    // part would mostly be read for nothing.)
    if (!limit && check.well_formed && text.size() >= PARALLEL_CHECK_BYTES && check.split > skip &&
        check.split < size) {
        size_t middle = check.split - skip;
        size_t line_end = text.find('\n', middle);
        if (line_end != std::string_view::npos) {
            size_t split = line_end + 1;
            int64_t lines_to_split = check.split_ends + count_line_ends(text.substr(middle, split - middle)) -
                                     (text[middle - 1] == '\r' && text[middle] == '\n' ? 1 : 0);
            if (std::optional<int64_t> below = build_rows_in_halves(table, text, dialect, split, lines_to_split, lines,
                                                                    bounded, budget, total, shape.full_width)) {
                skipped.below = *below;
                table.set_skipped_lines(skipped);
                return table;
            }
        }
    }
    // Every row needs at least one character and a line end, and one text line at least.
    size_t row_bound = std::min<size_t>(static_cast<size_t>(total), (text.size() + 1) / 2);
    skipped.below = build_rows(table, text, dialect, bounded, budget, total, row_bound, shape.full_width);
    table.set_skipped_lines(skipped);
    return table;
}

Table rows_from_bytes(std::string bytes, const ReadRequest& request, MemoryBudget& budget) {
    if (std::optional<std::string> decoded = utf16_to_utf8(bytes)) {
        budget.charge(decoded->size(), "Text");
        budget.release(bytes.size());
        bytes = std::move(*decoded);
    }
    request.check_stop();
    size_t size = bytes.size();
    TextCheck check = check_text(bytes.data(), size, size >= PARALLEL_CHECK_BYTES ? size / 2 : 0);
    if (!check.well_formed) {
        std::string decoded = decoded_non_utf8(bytes);
        budget.charge(decoded.size(), "Text");
        budget.release(bytes.size());
        bytes = std::move(decoded);
    }
    Table table;
    std::string_view all = without_nul_padding(table.adopt(std::move(bytes)));
    refuse_nul_bytes(all);
    return rows_from_checked(std::move(table), all, check, request, budget);
}

}  // namespace

Table delimited_rows_from_bytes(std::string bytes, const ReadRequest& request, MemoryBudget& budget) {
    return refusing_bad_alloc("Textdatei", [&] {
        budget.charge(bytes.size(), "Text");
        return rows_from_bytes(std::move(bytes), request, budget);
    });
}

Table delimited_rows_from_bytes(std::string bytes, std::optional<int64_t> limit, const ProgressCallback& progress) {
    ReadRequest request;
    request.limit = limit;
    request.progress = progress;
    MemoryBudget budget;
    return delimited_rows_from_bytes(std::move(bytes), request, budget);
}

Table _load_delimited_rows(const ReadRequest& request, MemoryBudget& budget) {
    return refusing_bad_alloc("Textdatei", [&] {
        const std::string& path = request.path;
        std::optional<uint64_t> size = regular_file_size(path);
        // The whole text is held while it is read: refuse it before reading what cannot be held.
        if (size) budget.charge_items(*size, 1, "Text");
        // UTF-16 is decoded as a whole; the start tells it, marked or not.
        bool utf16 = false;
        if (size && *size >= 2) {
            char head[4096];
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(*size, sizeof head));
            read_file_range(path, head, 0, wanted);
            utf16 = utf16_to_utf8(std::string_view(head, wanted & ~size_t{1})).has_value();
        }
        if (!size || utf16 || *size < PARALLEL_CHECK_BYTES || *size > std::numeric_limits<size_t>::max() / 2) {
            std::string bytes = read_file_bytes(path);
            if (size) budget.release(static_cast<size_t>(*size));
            budget.charge(bytes.size(), "Text");
            return rows_from_bytes(std::move(bytes), request, budget);
        }
        // Big files are read in two halves at once, each checked while it is fresh in the cache.
        size_t bytes = static_cast<size_t>(*size);
        std::unique_ptr<char[]> raw(new char[bytes]);
        advise_huge_pages(raw.get(), bytes);
        TextCheck check = check_text(raw.get(), bytes, bytes / 2, [&](size_t begin, size_t end) {
            read_file_range(path, raw.get() + begin, begin, end - begin);
        });
        request.check_stop();
        Table table;
        std::string_view all;
        if (check.well_formed) {
            all = table.adopt(std::move(raw), bytes);
        } else {
            std::string decoded = decoded_non_utf8(std::string_view(raw.get(), bytes));
            raw.reset();
            budget.charge(decoded.size(), "Text");
            budget.release(bytes);
            all = table.adopt(std::move(decoded));
        }
        all = without_nul_padding(all);
        refuse_nul_bytes(all);
        return rows_from_checked(std::move(table), all, check, request, budget);
    });
}

Table _load_delimited_rows(const ReadRequest& request) {
    MemoryBudget budget;
    return _load_delimited_rows(request, budget);
}

}  // namespace brivano::core
