#include "core/readers/sqlite_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/error.h"
#include "core/memory_budget.h"
#include "core/messages.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"
#include "core/sqlite_connection.h"

namespace brivano::core {

namespace {

using Connection = SqliteConnection;

constexpr const char* LIST_QUERY =
    "select name from sqlite_master where type in ('table','view') and name not like 'sqlite_%' order by name";

// The engine keeps whatever bytes were stored as text; everything after the readers relies on
// well-formed UTF-8, so ill-formed bytes become U+FFFD as in delimited text.
std::string well_formed(std::string_view text) {
    auto repaired = repair_utf8(text);
    return repaired ? std::move(*repaired) : std::string(text);
}

MemoryBudget budget_for(const SqliteLimits& limits) {
    return limits.memory_bytes ? MemoryBudget(*limits.memory_bytes) : MemoryBudget();
}

// Reads one dataset over an open connection. `progress` is null for a read without reports (and
// then without the count of rows beforehand). A load (with `progress`) is bounded by `limits`:
// its count's time, its own time, and rows when the count was given up; a sample by the caller's
// deadline and its own row limit.
Table read_rows(Connection& connection, const std::string& dataset, std::optional<int64_t> limit,
                const ReadRequest* progress, MemoryBudget& budget, const SqliteLimits& limits = {}) {
    if (limit && *limit < 0) limit = 0;
    connection.set_dataset(&dataset);
    std::string quoted = quote_sql_identifier(dataset);

    std::optional<int64_t> total;
    bool count_given_up = false;
    if (progress && progress->progress) {
        // Only for the progress bar: a count that takes too long is given up, not the load.
        connection.set_deadline(std::chrono::steady_clock::now() + limits.count_time, limits.count_time);
        try {
            Statement count = connection.prepare("select count(*) from " + quoted);
            total = connection.step(count.get()) ? sqlite3_column_int64(count.get(), 0) : 0;
            if (limit) total = std::min(*total, *limit);
        } catch (const Cancelled&) {
            throw;
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::TooLarge) throw;
            total.reset();
            count_given_up = true;
        }
        connection.set_deadline(std::nullopt);
    }
    if (progress) connection.set_deadline(std::chrono::steady_clock::now() + limits.load_time, limits.load_time);

    std::string sql = "select * from " + quoted;
    if (limit) sql += " limit " + std::to_string(*limit);
    Statement statement = connection.prepare(sql);
    sqlite3_stmt* s = statement.get();

    int columns = sqlite3_column_count(s);
    std::vector<std::string> header;
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(s, c);
        header.push_back(well_formed(name ? name : ""));
    }
    HeaderLayout layout(header);
    Table table(layout.fields());
    const size_t row_bytes = layout.fields().size() * sizeof(Cell);
    if (total) {
        // Room made for the counted rows is charged at once; a count that passes the budget ends
        // the read before any row is fetched.
        budget.charge(static_cast<size_t>(*total) * row_bytes, dataset);
        table.reserve_rows(static_cast<size_t>(*total));
    }

    std::vector<Cell> line(static_cast<size_t>(columns));
    int64_t rows = 0;
    const std::string action = "Lade Zeilen aus " + dataset;
    while (connection.step(s)) {
        // A counted dataset ends by itself; only one whose count was given up may be endless.
        if (count_given_up && rows >= limits.load_rows)
            throw Error(sqlite_too_many_rows_message(dataset, limits.load_rows), ErrorKind::TooLarge);
        if (!total || rows >= *total) budget.charge(row_bytes, dataset);
        for (int c = 0; c < columns; ++c) {
            Cell& cell = line[static_cast<size_t>(c)];
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: cell = Cell::from_integer(sqlite3_column_int64(s, c)); break;
                case SQLITE_FLOAT: cell = Cell::from_real(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT: {
                    // The size is known before the engine hands out the bytes.
                    budget.charge(static_cast<size_t>(sqlite3_column_bytes(s, c)), dataset);
                    std::string_view text = column_text(s, c);
                    if (valid_utf8_prefix(text) == text.size())
                        cell = Cell::from_text(table.store(text));
                    else
                        cell = Cell::from_text(table.store(*repair_utf8(text)));
                    break;
                }
                case SQLITE_BLOB: {
                    // The engine makes the whole value (a zero-filled one only now) to hand out even a
                    // prefix, so the whole size is charged, before it is made.
                    size_t size = static_cast<size_t>(sqlite3_column_bytes(s, c));
                    budget.charge(size, dataset);
                    const void* blob = sqlite3_column_blob(s, c);
                    size_t kept = blob ? std::min(size, SQLITE_BINARY_PREFIX) : 0;
                    cell = Cell::from_blob(table.store(std::string_view(static_cast<const char*>(blob), kept)));
                    break;
                }
                default: cell = Cell::null();
            }
        }
        layout.append(table, line, Table::null_cell());
        ++rows;
        // One report per fetched chunk.
        if (progress && rows % SQLITE_CHUNK_ROWS == 0) progress->report(action, rows, total);
    }
    if (progress && rows % SQLITE_CHUNK_ROWS != 0) progress->report(action, rows, total);
    if (progress) connection.set_deadline(std::nullopt);
    connection.set_dataset(nullptr);
    return table;
}

}  // namespace

std::string quote_sql_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::vector<std::string> list_sqlite_datasets(const std::string& path) {
    Connection connection(path, {});
    Statement statement = connection.prepare(LIST_QUERY);
    std::vector<std::string> names;
    // Names stay as stored, even ill-formed: they must find their dataset again.
    while (connection.step(statement.get())) names.emplace_back(column_text(statement.get(), 0));
    return names;
}

Table _load_sqlite_rows(const ReadRequest& request, const std::string& dataset, const SqliteLimits& limits) {
    request.check_stop();
    Connection connection(request.path, request.stop);
    MemoryBudget budget = budget_for(limits);
    return read_rows(connection, dataset, request.limit, &request, budget, limits);
}

std::string _best_sqlite_dataset(const ReadRequest& request, const std::vector<std::string>& names,
                                 const DatasetScorer& scorer, const SqliteLimits& limits) {
    if (names.empty()) return {};
    request.check_stop();
    Connection connection(request.path, request.stop);
    const size_t memory = budget_for(limits).limit();

    std::optional<std::string> best;
    double best_score = -1.0;
    std::optional<std::string> first_failure;
    const auto n = static_cast<int64_t>(names.size());
    for (int64_t i = 0; i < n; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        request.report("Prüfe Tabelle/View " + name, i, n);
        std::shared_ptr<Table> rows;
        try {
            MemoryBudget budget(memory);
            connection.set_deadline(std::chrono::steady_clock::now() + limits.dataset_time, limits.dataset_time);
            rows = std::make_shared<Table>(read_rows(connection, name, SQLITE_SAMPLE_ROWS, nullptr, budget));
            connection.set_deadline(std::nullopt);
        } catch (const Cancelled&) {
            throw;
        } catch (const Error& e) {
            connection.set_deadline(std::nullopt);
            connection.set_dataset(nullptr);
            if (!first_failure) first_failure = e.what();
            request.report("SQLite-Tabelle übersprungen: " + name, i, n);
            continue;
        }

        double score = 0.0;
        std::set<std::string> fields;
        if (!rows->empty()) {
            DataSource sample{SourceKind::SQLite, request.path, name, rows};
            score = scorer(sample);
            for (const std::string& field : rows->fields()) fields.insert(ascii_lower(field));
        }

        std::string lower = ascii_lower(name);
        auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
        if (name.starts_with("v_")) score += 1.0;
        if (fields.contains("party") && fields.contains("percent")) score += 10.0;
        if (has("poll") && has("values")) score += 4.0;
        if (has("coalition") || fields.contains("coalition")) score -= 8.0;
        bool sum_field =
            std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return f.ends_with("_sum"); });
        if (has("sum") || sum_field) score -= 3.0;
        if (has("raw") || has("cell")) score -= 3.0;

        // The first readable name stands for "none above -1".
        if (!best) best = name;
        if (score > best_score) {
            best = name;
            best_score = score;
        }
    }
    if (!best)
        throw Error("Keine Tabelle und kein View der SQLite-Datei lässt sich lesen. " + *first_failure,
                    ErrorKind::Input);
    return *best;
}

}  // namespace brivano::core
