/*
 * Turns table cells into display text, sort ranks and a CSV file. The settings are read once into
 * a TableCellFormat, and the text formatted from it feeds both the sort keys and the export, so
 * both follow what the table shows. Sorting has two stages: table_column_ranks reduces each cell
 * of a column to a dense integer, then sort_table_order arranges positions by those integers in
 * either direction without formatting again. Two index levels must not be mixed: an order holds
 * positions in the row list, and the row list holds row numbers of the table.
 */
#include "workbench/table_view.h"

#include "core/error.h"
#include "core/messages.h"
#include "core/normalize.h"
#include "core/text_form.h"
#include "core/unicode.h"
#include "runtime/atomic_file.h"
#include "runtime/local_time.h"
#include "workbench/display_settings.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <system_error>

namespace brivano::workbench {

namespace {

// A 64-bit size_t has at most 20 digits, so the buffer cannot overflow. The result has no
// terminator; `end` gives its length.
std::string count_text(std::size_t n) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, end);
}

// Compares ASCII characters directly, so it is independent of the locale and defined for negative
// char values, unlike std::isdigit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's text and must not outlive it.
std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// A sign, digits with "." and "," anywhere between and single blanks only between two digits,
// then an optional exponent; at least one digit. Anything else is a text that merely holds a number.
bool whole_number_text(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            ++digits;
        } else if (c == '.' || c == ',') {
        } else if (c == ' ') {
            // "12 345" passes; "12  345" and "1 ,5" fail because a blank there lacks a digit on
            // one side.
            if (i == 0 || !is_digit(text[i - 1]) || i + 1 >= n || !is_digit(text[i + 1])) return false;
        } else if (c == 'e' || c == 'E') {
            // Leaves `i` on the letter, so `i < n` after the loop means that an exponent follows.
            break;
        } else {
            return false;
        }
    }
    // Rejects empty text, a lone sign and separators without digits.
    if (digits == 0) return false;
    if (i == n) return true;
    ++i;  // the exponent's letter
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs at least one digit: "1e" and "1e+" are refused here.
    if (i == n) return false;
    for (; i < n; ++i)
        if (!is_digit(text[i])) return false;
    return true;
}

// An optional sign, one to three digits, one or more groups of `separator` and three digits, then
// optionally "," and digits.
bool grouped_number(std::string_view text, char separator) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t lead = 0;
    while (i < n && is_digit(text[i])) ++i, ++lead;
    if (lead < 1 || lead > 3) return false;
    size_t groups = 0;
    while (i < n && text[i] == separator) {
        // The group's third digit sits at i + 3 and must exist, which also keeps the reads below
        // within the text.
        if (i + 3 >= n) return false;
        if (!is_digit(text[i + 1]) || !is_digit(text[i + 2]) || !is_digit(text[i + 3])) return false;
        i += 4;
        ++groups;
        // A fourth digit means the separator was not grouping, as in "1.2345".
        if (i < n && is_digit(text[i])) return false;
    }
    // Without a group there is nothing to remove, so "123,5" is left as it is for the general
    // number reader.
    if (groups == 0) return false;
    if (i == n) return true;
    if (text[i] != ',') return false;
    ++i;
    if (i == n) return false;
    for (; i < n; ++i)
        if (!is_digit(text[i])) return false;
    return true;
}

// Expects text that passed grouped_number with the same separator: "1.234.567,89" becomes
// "1234567.89".
std::string ungrouped(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == separator) continue;
        out.push_back(c == ',' ? '.' : c);
    }
    return out;
}

bool needs_quotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

void append_csv_cell(std::string& out, std::string_view text) {
    if (!needs_quotes(text)) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        // A quote inside a quoted cell is doubled, so a"b is written as "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Reads errno when called, so it must run before any other call that could change it, such as
// closing the file.
std::filesystem::filesystem_error errno_failure(const std::filesystem::path& path) {
    return std::filesystem::filesystem_error("write", path, std::error_code(errno, std::generic_category()));
}

}  // namespace

std::string table_header_line(std::string_view title, std::size_t count) {
    std::string line(title);
    line += ": ";
    line += count_text(count);
    line += " Zeilen. Klick auf einen Spaltenkopf sortiert die Tabelle.";
    return line;
}

ActiveRows table_rows(const core::DataSourcePtr& source, bool filtered, const FilterState& state,
                      ColumnIndexCache& cache) {
    if (!source || !source->rows) return {};
    if (filtered) return active_rows(source, state, cache);
    ActiveRows all;
    all.table = source->rows;
    all.rows.resize(source->rows->row_count());
    // Unfiltered, the row numbers are simply 0 to row_count - 1 in table order.
    std::iota(all.rows.begin(), all.rows.end(), std::uint32_t{0});
    return all;
}

TableCellFormat TableCellFormat::from(const Settings& settings) {
    TableCellFormat format;
    format.with_unit = number_style(settings);
    // Copied before the unit is cleared, so both styles agree in everything but the unit.
    format.plain = format.with_unit;
    format.plain.unit.clear();
    format.factor = value_factor(settings);
    format.value_field = settings.value_field;
    return format;
}

std::optional<double> table_cell_number(std::string_view text) {
    const std::string_view trimmed = trim_ascii(text);
    // The whole text is checked first because the number reader can also pick a number out of a
    // longer text.
    if (!whole_number_text(trimmed)) return std::nullopt;
    return core::to_number(trimmed);
}

std::optional<double> table_cell_number(const core::Cell& cell) {
    switch (cell.type) {
        case core::CellType::Integer:
        case core::CellType::Real: return core::to_number(cell);
        case core::CellType::Text: return table_cell_number(cell.text());
        default: return std::nullopt;
    }
}

std::string format_value_without_unit(const TableCellFormat& format, double value) {
    return charts::format_value(value, format.plain);
}

std::string format_table_cell(const TableCellFormat& format, const core::Cell& value, bool value_column) {
    if (const std::optional<double> number = table_cell_number(value)) {
        // The factor applies before rounding to the display format: with a factor of 0.001, 1500
        // is formatted as 1.5.
        if (value_column) return charts::format_value(*number * format.factor, format.with_unit);
        return charts::format_value(*number, format.plain);
    }
    return core::cell_text(value);
}

std::string format_table_cell(const TableCellFormat& format, const core::Cell& value,
                              std::optional<std::string_view> column) {
    return format_table_cell(format, value, !column || *column == format.value_field);
}

// Works on displayed text, so units and grouping have to be undone. "1.234,5 km" is filtered to
// "1.234,5", then ungrouped to "1234.5", and sorts as that number.
TableSortKey table_sort_key(std::string_view text) {
    // Most cells are ASCII: they are trimmed in place; only other texts need the Unicode rules.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Declared outside the condition because `trimmed` may point into it until the end of the
    // function.
    std::string unicode_trimmed;
    if (!ascii) unicode_trimmed = core::unicode::trim(text);
    const std::string_view trimmed = ascii ? trim_ascii(text) : std::string_view(unicode_trimmed);
    std::string kept;
    kept.reserve(trimmed.size());
    for (char c : trimmed)
        if (is_digit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == 'E' || c == 'e' || c == ' ')
            kept.push_back(c);
    std::string_view candidate = trim_ascii(kept);
    std::string reformed;
    // At most one of the two tests can match, since the leading digits are followed by either a
    // dot or a blank.
    if (grouped_number(candidate, '.')) {
        reformed = ungrouped(candidate, '.');
        candidate = reformed;
    } else if (grouped_number(candidate, ' ')) {
        reformed = ungrouped(candidate, ' ');
        candidate = reformed;
    }
    TableSortKey key;
    if (const std::optional<double> number = core::to_number(candidate)) {
        key.rank = 0;
        key.number = *number;
        return key;
    }
    key.rank = 1;
    // Folds the trimmed text, not the filtered characters, so that letters take part in the order.
    key.folded = core::unicode::case_fold(trimmed);
    return key;
}

// Numbers and texts are sorted apart and then numbered in one sequence. Cells "10", "2", "x", "2"
// give the ranks 1, 0, 2, 0. The result is indexed by position in `rows`, not by table row number.
std::vector<std::uint32_t> table_column_ranks(const core::Table& table, std::span<const std::uint32_t> rows,
                                              std::size_t column, const TableCellFormat& format, std::stop_token stop,
                                              const std::function<void(std::size_t done)>& progress) {
    // A column beyond the table's width is never the value column; its cells all read as null and
    // share one rank.
    const bool value_column = column < table.width() && table.fields()[column] == format.value_field;
    std::vector<std::pair<double, std::uint32_t>> numbers;
    std::vector<std::pair<std::string, std::uint32_t>> texts;
    numbers.reserve(rows.size());
    constexpr std::size_t CHECK_EVERY = 1u << 16;

    // Sorted data repeats a cell many times in a row: its key is worked out once per run.
    const core::Cell* previous = nullptr;
    // Kept across iterations, because a repeated cell reuses the key of the one before it.
    TableSortKey key;
    for (std::size_t position = 0; position < rows.size(); ++position) {
        // Cancellation is checked at position 0 and then every 65536 rows; progress is not
        // reported for position 0.
        if (position % CHECK_EVERY == 0) {
            if (stop.stop_requested()) throw core::Cancelled();
            if (progress && position) progress(position);
        }
        const core::Cell& cell = column < table.width() ? table.cell(rows[position], column) : core::Table::null_cell();
        const bool same = previous && previous->type == cell.type &&
                          (cell.type == core::CellType::Null ||
                           ((cell.type == core::CellType::Text || cell.type == core::CellType::Blob)
                                ? cell.text() == previous->text()
                                : cell.integer == previous->integer));
        if (!same) key = table_sort_key(format_table_cell(format, cell, value_column));
        previous = &cell;
        if (key.rank == 0)
            numbers.emplace_back(key.number, static_cast<std::uint32_t>(position));
        else
            texts.emplace_back(key.folded, static_cast<std::uint32_t>(position));
    }
    // Last chance to stop, as the sorts below do not check.
    if (stop.stop_requested()) throw core::Cancelled();
    std::sort(numbers.begin(), numbers.end());
    std::sort(texts.begin(), texts.end());

    std::vector<std::uint32_t> ranks(rows.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i && numbers[i].first != numbers[i - 1].first) ++rank;
        ranks[numbers[i].second] = rank;
    }
    // Steps past the last number's rank so that the first text does not share it. Without numbers,
    // texts start at 0.
    if (!numbers.empty()) ++rank;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i && texts[i].first != texts[i - 1].first) ++rank;
        ranks[texts[i].second] = rank;
    }
    if (progress) progress(rows.size());
    return ranks;
}

// Every position in `order` must be a valid index into `ranks`; `order` may hold only some of the
// positions.
void sort_table_order(std::vector<std::uint32_t>& order, std::span<const std::uint32_t> ranks, bool descending) {
    if (order.empty()) return;
    // The ranks are dense, so a counting sort places every row once and keeps equal ones in order.
    std::uint32_t top = 0;
    for (std::uint32_t position : order) top = std::max(top, ranks[position]);
    // Counts are stored one place up, so the running sum turns start[r] into the first slot of
    // rank r. Ranks 1, 0, 2, 0 give counts 0, 2, 1, 1 and starts 0, 2, 3, 4; positions 0 to 3 end
    // up as 1, 3, 0, 2.
    std::vector<std::size_t> start(static_cast<std::size_t>(top) + 2, 0);
    for (std::uint32_t position : order) {
        const std::uint32_t r = descending ? top - ranks[position] : ranks[position];
        ++start[r + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> sorted(order.size());
    for (std::uint32_t position : order) {
        // Descending mirrors the rank instead of reversing the result, which would also reverse
        // equal rows.
        const std::uint32_t r = descending ? top - ranks[position] : ranks[position];
        sorted[start[r]++] = position;
    }
    order = std::move(sorted);
}

std::string table_view_time() {
    const runtime::LocalDateTime t = runtime::local_now();
    auto digits = [](int value, std::size_t width) {
        // Clamped at zero because a negative value would become a huge number in the unsigned
        // conversion.
        std::string text = count_text(static_cast<std::size_t>(std::max(value, 0)));
        if (text.size() < width) text.insert(0, width - text.size(), '0');
        return text;
    };
    return digits(t.year, 4) + digits(t.month, 2) + digits(t.day, 2) + "_" + digits(t.hour, 2) + digits(t.minute, 2) +
           digits(t.second, 2);
}

std::string table_view_file_name(const core::DataSource& source, bool filtered, std::string_view time) {
    const std::string stem = std::filesystem::path(source.path).stem().string();
    std::string name = core::_safe_stem(stem + "_" + source.dataset);
    name += filtered ? "_auswahl_" : "_ganz_";
    name += core::_safe_stem(time);
    name += ".csv";
    return name;
}

std::filesystem::path unused_table_view_path(const std::filesystem::path& folder, const std::string& file_name) {
    std::filesystem::path candidate = folder / file_name;
    std::error_code error;
    // exists() also returns false when the check itself fails, so the error code has to be tested
    // too.
    if (!std::filesystem::exists(candidate, error) && !error) return candidate;
    const std::string stem = std::filesystem::path(file_name).stem().string();
    const std::string extension = std::filesystem::path(file_name).extension().string();
    for (std::size_t n = 2;; ++n) {
        candidate = folder / (stem + "_" + count_text(n) + extension);
        if (!std::filesystem::exists(candidate, error) && !error) return candidate;
    }
}

void write_table_csv(const std::filesystem::path& target, const core::Table& table, std::span<const std::uint32_t> rows,
                     const TableCellFormat& format, std::span<const std::uint32_t> order) {
    const std::filesystem::path folder = target.parent_path();
    // Placed in the target's folder so that the final rename stays within one file system; process
    // id and random part keep concurrent writers apart.
    const std::filesystem::path temp = folder / (".brivano-" + count_text(static_cast<std::size_t>(::getpid())) + "-" +
                                                 runtime::random_hex32() + ".tmp");
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    // No temporary file was opened yet, so this throws directly instead of going through `fail`.
    if (!file) throw core::failure_error(errno_failure(temp), target);

    // Takes a finished exception, so errno is captured before the close and removal here can
    // change it. It always throws, so callers do not continue after it.
    auto fail = [&](std::filesystem::filesystem_error failure) {
        if (file) std::fclose(file);
        file = nullptr;
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw core::failure_error(failure, target);
    };
    constexpr std::size_t FLUSH_AT = 1u << 20;
    std::string buffer;
    // The extra room is for the row that crosses the limit, since the size is checked only after a
    // whole row.
    buffer.reserve(FLUSH_AT + 4096);
    auto flush = [&] {
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            fail(errno_failure(target));
        buffer.clear();
    };

    buffer.append("\xEF\xBB\xBF");
    const std::vector<std::string>& fields = table.fields();
    std::vector<bool> value_column(fields.size());
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (c) buffer.push_back(',');
        append_csv_cell(buffer, fields[c]);
        value_column[c] = fields[c] == format.value_field;
    }
    buffer.append("\r\n");
    const std::size_t count = order.empty() ? rows.size() : order.size();
    for (std::size_t i = 0; i < count; ++i) {
        // With rows 7, 9, 4 and order 2, 0 the file gets rows 4 and 7; an empty order writes
        // `rows` as given.
        const std::uint32_t row = rows[order.empty() ? i : order[i]];
        const std::span<const core::Cell> cells = table.cells_of(row);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) buffer.push_back(',');
            const core::Cell& cell = cells[c];
            // Text that is not a number as a whole is written as stored, without being formatted
            // into a temporary string.
            if (cell.type == core::CellType::Text && !table_cell_number(cell.text()))
                append_csv_cell(buffer, cell.text());
            else
                append_csv_cell(buffer, format_table_cell(format, cell, static_cast<bool>(value_column[c])));
        }
        buffer.append("\r\n");
        if (buffer.size() >= FLUSH_AT) flush();
    }
    flush();
    // The data must leave the stream buffer and reach the disk before the rename, so the target
    // name does not appear ahead of its content.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) fail(errno_failure(target));
    const int closed = std::fclose(file);
    // fclose ends the stream even when it reports an error, so the pointer is cleared first to
    // keep `fail` from closing it twice.
    file = nullptr;
    if (closed != 0) fail(errno_failure(target));
    std::error_code error;
    // On POSIX this replaces an existing target in one step; if it fails, `fail` only has the
    // temporary file left to remove.
    std::filesystem::rename(temp, target, error);
    if (error) fail(std::filesystem::filesystem_error("rename", target, error));
}

}  // namespace brivano::workbench
