#include "core/wide_tables.h"

#include "core/error.h"
#include "core/memory_budget.h"
#include "core/normalize.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace brivano::core {

std::string_view wide_shape_text(WideShape shape) {
    switch (shape) {
        case WideShape::PeriodsInRows: return "breite Tabelle: Zeiträume in Zeilen";
        case WideShape::PeriodsInColumns: return "breite Tabelle: Zeiträume in Spalten";
        case WideShape::None: break;
    }
    return {};
}

namespace {

// A wide cell that gives a long row. Blank texts are left out here already, so that a sparse
// wide table does not cost a long row per empty cell; the snapshots would skip them anyway.
bool has_content(const Cell& cell) {
    if (cell.is_null()) return false;
    if (cell.type != CellType::Text) return true;
    std::string_view text = cell.text();
    return text.find_first_not_of(" \t\r\n") != text.npos;
}

std::string free_name(std::string_view base, std::string_view taken) {
    std::string name(base);
    for (int n = 2; name == taken; ++n) name = std::string(base) + "_" + std::to_string(n);
    return name;
}

// A column that can carry the periods of wide rows: every sampled label is distinct and holds a
// year, and most rows have one. A long table repeats its periods, so it never has such a column.
bool is_period_column(const ColumnProfile& p, size_t sample) {
    return p.labels >= 2 && p.distinct == p.labels && p.years == p.labels && p.labels * 2 >= sample;
}

// A header holding a year (19xx, 20xx), or a whole number of three or four digits: "1850" and
// "950" are years as well.
bool header_is_period(const std::string& header) {
    const std::string label = normalize_label(header);
    if (contains_year(label)) return true;
    return (label.size() == 3 || label.size() == 4) &&
           std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a text holds a letter (any non-ASCII character counts as one).
bool has_letter(std::string_view text) {
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80 || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
    }
    return false;
}

// Labels in most rows, and at most three quarters of them numbers (as for a category). Names
// such as "Liste 1" or "Wahlkreis 12" read as numbers, yet a column of them is the label column
// of a wide table all the same: so is a column where three quarters of the sampled cells are
// texts with a letter.
bool is_label_column(const Table& table, const ColumnProfile& p, std::span<const size_t> sample) {
    if (p.labels == 0 || p.labels * 2 < sample.size()) return false;
    if (p.numbers * 4 <= p.labels * 3) return true;
    size_t named = 0;
    for (const size_t r : sample) {
        const Cell& cell = table.cell(r, p.column);
        named += cell.is_text() && has_letter(cell.text()) ? 1 : 0;
    }
    return named * 4 >= p.labels * 3;
}

// The comma-separated parts of a text.
std::vector<std::string_view> comma_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == text.npos ? text.npos : comma - start));
        if (comma == text.npos) return parts;
        start = comma + 1;
    }
}

// The statistics portals' key column: its header names the codes before a backslash
// ("unit,sex,age,geo\time") and every key cell holds as many comma-joined codes. Sets the parts of
// the reading (the codes that vary between rows, or the last one when none does) and gives the
// names of the codes; nothing for any other column.
std::optional<std::vector<std::string_view>> coded_key(const Table& table, WideReading& reading) {
    const std::string& header = table.fields()[reading.key_column];
    const size_t backslash = header.find('\\');
    if (backslash == std::string::npos || header.find(',') > backslash) return std::nullopt;
    std::vector<std::string_view> names = comma_parts(std::string_view(header).substr(0, backslash));
    std::vector<std::string_view> first;
    std::vector<bool> varies(names.size(), false);
    for (size_t r = 0; r < table.row_count(); ++r) {
        const Cell& key = table.cell(r, reading.key_column);
        if (!has_content(key)) continue;
        if (!key.is_text()) return std::nullopt;
        std::vector<std::string_view> parts = comma_parts(key.text());
        if (parts.size() != names.size()) return std::nullopt;
        if (first.empty()) {
            first = parts;
            continue;
        }
        for (size_t i = 0; i < parts.size(); ++i) varies[i] = varies[i] || parts[i] != first[i];
    }
    if (first.empty()) return std::nullopt;
    reading.key_parts = static_cast<uint32_t>(names.size());
    reading.first_part = reading.last_part = reading.key_parts - 1;
    const auto begin = std::find(varies.begin(), varies.end(), true);
    if (begin != varies.end()) {
        reading.first_part = static_cast<uint32_t>(begin - varies.begin());
        reading.last_part = static_cast<uint32_t>(varies.rend() - std::find(varies.rbegin(), varies.rend(), true) - 1);
    }
    return names;
}

// The label of a key cell: the cell itself, or the varying codes of a coded key (a part of the
// cell's own text, so nothing is copied).
Cell key_label(const Cell& key, const WideReading& reading) {
    if (reading.key_parts == 0 || !key.is_text()) return key;
    const std::string_view text = key.text();
    size_t begin = 0;
    for (uint32_t i = 0; i < reading.first_part; ++i) begin = text.find(',', begin) + 1;
    size_t end = begin;
    for (uint32_t i = reading.first_part; i <= reading.last_part; ++i) {
        end = text.find(',', end);
        if (end == text.npos || i == reading.last_part) break;
        ++end;
    }
    return Cell::from_text(text.substr(begin, end == text.npos ? text.npos : end - begin));
}

// Calls emit(time, category, value) for each long row of the reading, in row then column order,
// until it returns false. `headers` are the data columns' header texts.
template <class Emit>
void walk_long_rows(const Table& table, const WideReading& reading, std::span<const std::string_view> headers,
                    Emit&& emit) {
    const size_t rows = table.row_count();
    for (size_t r = 0; r < rows; ++r) {
        const Cell& whole_key = table.cell(r, reading.key_column);
        if (!has_content(whole_key)) continue;
        const Cell key = key_label(whole_key, reading);
        for (size_t j = 0; j < reading.data_columns.size(); ++j) {
            const Cell& cell = table.cell(r, reading.data_columns[j]);
            if (!has_content(cell)) continue;
            const Cell header = Cell::from_text(headers[j]);
            bool more = reading.shape == WideShape::PeriodsInRows ? emit(key, header, cell) : emit(header, key, cell);
            if (!more) return;
        }
    }
}

// Scores the derived fields as the long detection would, on the first long rows up to the sample
// size. `time_hint` and `category_hint` are the names the table itself gives (empty for the
// generated ones).
FieldSuggestion scored_reading(const Table& table, WideReading reading, std::string_view time_hint,
                               std::string_view category_hint, std::string time_field, std::string category_field,
                               std::string value_field) {
    std::vector<std::string_view> headers;
    for (uint32_t column : reading.data_columns) headers.emplace_back(table.fields()[column]);
    std::vector<Cell> times, categories, values;
    walk_long_rows(table, reading, headers, [&](const Cell& time, const Cell& category, const Cell& value) {
        times.push_back(time);
        categories.push_back(category);
        values.push_back(value);
        return times.size() < DETECTION_SAMPLE_ROWS;
    });
    FieldSuggestion suggestion;
    const double time_score = _time_score(time_hint, times);
    const double category_score = _category_score(category_hint, categories);
    const double value_score = _value_score("", values);
    // The category role is settled by the shape: a few categories over few periods would score 0
    // for it in a long table, yet they are a fine race.
    if (time_score <= 0.0 || value_score <= 0.0) return suggestion;  // not a reading
    suggestion.score = (time_score + category_score) + value_score;
    suggestion.reason =
        _reason_for(time_field, category_field, value_field) + "; " + std::string(wide_shape_text(reading.shape));
    suggestion.time_field = std::move(time_field);
    suggestion.category_field = std::move(category_field);
    suggestion.value_field = std::move(value_field);
    suggestion.wide = std::move(reading);
    return suggestion;
}

}  // namespace

std::vector<FieldSuggestion> _wide_suggestions(const Table& table, std::span<const ColumnProfile> profiles,
                                               std::span<const size_t> sample) {
    std::vector<FieldSuggestion> found;
    if (table.empty() || sample.empty()) return found;
    const auto& fields = table.fields();
    auto add = [&found](FieldSuggestion suggestion) {
        if (suggestion.is_wide()) found.push_back(std::move(suggestion));
    };

    // Periods in rows: the other numeric columns are the categories.
    size_t tried = 0;
    for (const ColumnProfile& period : profiles) {
        if (!is_period_column(period, sample.size())) continue;
        if (++tried > WIDE_READINGS_PER_SHAPE) break;
        WideReading reading{WideShape::PeriodsInRows, static_cast<uint32_t>(period.column), {}};
        for (const ColumnProfile& p : profiles)
            if (&p != &period && p.value_score > 0.0 && !is_period_column(p, sample.size()))
                reading.data_columns.push_back(static_cast<uint32_t>(p.column));
        if (reading.data_columns.size() < 2) continue;
        const std::string& name = fields[period.column];
        add(scored_reading(table, std::move(reading), name, "", name, free_name(WIDE_CATEGORY_FIELD, name),
                           free_name(WIDE_VALUE_FIELD, name)));
    }

    // Periods in columns: the numeric columns with a period for a header, and a label column.
    std::vector<uint32_t> period_columns;
    for (const ColumnProfile& p : profiles)
        if (p.value_score > 0.0 && header_is_period(fields[p.column]))
            period_columns.push_back(static_cast<uint32_t>(p.column));
    if (period_columns.size() >= 2) {
        tried = 0;
        for (const ColumnProfile& label : profiles) {
            if (std::find(period_columns.begin(), period_columns.end(), label.column) != period_columns.end() ||
                !is_label_column(table, label, sample))
                continue;
            if (++tried > WIDE_READINGS_PER_SHAPE) break;
            WideReading reading{WideShape::PeriodsInColumns, static_cast<uint32_t>(label.column), period_columns};
            std::string name = fields[label.column];
            if (auto names = coded_key(table, reading)) {
                name.clear();
                for (uint32_t i = reading.first_part; i <= reading.last_part; ++i)
                    name += (name.empty() ? "" : ",") + std::string((*names)[i]);
            }
            add(scored_reading(table, std::move(reading), "", name, free_name(WIDE_PERIOD_FIELD, name), name,
                               free_name(WIDE_VALUE_FIELD, name)));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FieldSuggestion& a, const FieldSuggestion& b) { return a.score > b.score; });
    return found;
}

std::vector<FieldSuggestion> _with_wide_suggestions(std::vector<FieldSuggestion> long_suggestions,
                                                    std::vector<FieldSuggestion> wide_suggestions) {
    const double bar = long_suggestions.empty() ? -std::numeric_limits<double>::infinity()
                                                : long_suggestions.front().score + WIDE_CLEAR_MARGIN;
    std::vector<FieldSuggestion> out;
    for (FieldSuggestion& wide : wide_suggestions)
        if (wide.score >= bar && out.size() < MAX_SUGGESTIONS) out.push_back(std::move(wide));
    if (out.empty()) return long_suggestions;
    for (FieldSuggestion& s : long_suggestions) {
        if (out.size() >= MAX_SUGGESTIONS) break;
        out.push_back(std::move(s));
    }
    return out;
}

DataSourcePtr source_for_suggestion(const DataSourcePtr& source, const FieldSuggestion& suggestion,
                                    std::optional<size_t> memory_limit) {
    if (!suggestion.is_wide()) return source;
    const WideReading& reading = suggestion.wide;
    if (!source || !source->rows) throw Error(ErrorKind::Internal, "Die breite Lesart passt nicht zu dieser Tabelle.");
    const std::shared_ptr<const Table> wide = source->rows;
    const size_t width = wide->width();
    bool fits = reading.key_column < width && !reading.data_columns.empty();
    for (uint32_t column : reading.data_columns) fits = fits && column < width && column != reading.key_column;
    if (!fits) throw Error(ErrorKind::Internal, "Die breite Lesart passt nicht zu dieser Tabelle.");

    auto table = std::make_unique<Table>(
        std::vector<std::string>{suggestion.time_field, suggestion.category_field, suggestion.value_field});
    // The headers become cells; they are copied once into the long table, not per row.
    std::vector<std::string_view> headers;
    headers.reserve(reading.data_columns.size());
    for (uint32_t column : reading.data_columns) headers.push_back(table->store(wide->fields()[column]));

    size_t count = 0;
    walk_long_rows(*wide, reading, headers, [&count](const Cell&, const Cell&, const Cell&) {
        ++count;
        return true;
    });
    MemoryBudget budget = memory_limit ? MemoryBudget(*memory_limit) : MemoryBudget();
    budget.charge_items(count, 3 * sizeof(Cell), "lange Lesart der breiten Tabelle");
    // Filters number rows with 32 bits.
    if (count > std::numeric_limits<uint32_t>::max())
        throw Error(ErrorKind::TooLarge, "Die breite Tabelle ergibt zu viele Zeilen.");
    std::span<Cell> cells = table->append_rows_for_overwrite(count);
    size_t at = 0;
    walk_long_rows(*wide, reading, headers, [&](const Cell& time, const Cell& category, const Cell& value) {
        cells[at++] = time;
        cells[at++] = category;
        cells[at++] = value;
        return true;
    });

    auto derived = std::make_shared<DataSource>();
    derived->kind = source->kind;
    derived->path = source->path;
    derived->dataset = source->dataset;
    if (reading.key_parts > 0) {
        // The codes every row shares: those before and after the varying ones.
        const std::string& header = wide->fields()[reading.key_column];
        const std::vector<std::string_view> names = comma_parts(std::string_view(header).substr(0, header.find('\\')));
        for (size_t r = 0; r < wide->row_count(); ++r) {
            const Cell& key = wide->cell(r, reading.key_column);
            if (!has_content(key) || !key.is_text()) continue;
            const std::vector<std::string_view> parts = comma_parts(key.text());
            for (uint32_t i = 0; i < parts.size() && i < names.size(); ++i)
                if (i < reading.first_part || i > reading.last_part)
                    derived->fixed_parts.emplace_back(std::string(names[i]), std::string(parts[i]));
            break;
        }
    }
    // The long cells point into the wide table's text: the long table holds the wide one.
    derived->rows = std::shared_ptr<const Table>(table.release(), [wide](const Table* t) { delete t; });
    return derived;
}

std::string_view wide_shape_token(WideShape shape) {
    switch (shape) {
        case WideShape::PeriodsInRows: return "periods_in_rows";
        case WideShape::PeriodsInColumns: return "periods_in_columns";
        case WideShape::None: break;
    }
    return {};
}

}  // namespace brivano::core
