#include "core/readers/sqlite_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/error.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"

namespace brivano::core {

namespace {

constexpr const char* LIST_QUERY =
    "select name from sqlite_master where type in ('table','view') and name not like 'sqlite_%' order by name";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

[[noreturn]] void fail(sqlite3* db, const std::string& path) {
    throw Error("Die SQLite-Datei lässt sich nicht lesen: " + path + " (" + (db ? sqlite3_errmsg(db) : "kein Speicher") +
                ").");
}

// One read-only connection per call. The file is never created or changed; the schema of a
// foreign file is not trusted to run functions with side effects.
class Connection {
public:
    explicit Connection(const std::string& path) : path_(path) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK) fail(db, path_);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_busy_timeout(db, 2000);
    }

    Statement prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            fail(db_.get(), path_);
        return Statement(statement);
    }

    // Steps once; true when a row is there.
    bool step(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_.get(), path_);
    }

private:
    std::string path_;
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
};

std::string_view column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string_view();
}

// The engine keeps whatever bytes were stored as text; everything after the readers relies on
// well-formed UTF-8, so ill-formed bytes become U+FFFD as in delimited text.
std::string well_formed(std::string_view text) {
    auto repaired = repair_utf8(text);
    return repaired ? std::move(*repaired) : std::string(text);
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
    Connection connection(path);
    Statement statement = connection.prepare(LIST_QUERY);
    std::vector<std::string> names;
    // Names stay as stored, even ill-formed: they must find their dataset again.
    while (connection.step(statement.get())) names.emplace_back(column_text(statement.get(), 0));
    return names;
}

Table _load_sqlite_rows(const std::string& path, const std::string& dataset, std::optional<int64_t> limit,
                        const ProgressCallback& progress) {
    if (limit && *limit < 0) limit = 0;
    Connection connection(path);
    std::string quoted = quote_sql_identifier(dataset);

    std::optional<int64_t> total;
    if (progress) {
        Statement count = connection.prepare("select count(*) from " + quoted);
        total = connection.step(count.get()) ? sqlite3_column_int64(count.get(), 0) : 0;
        if (limit) total = std::min(*total, *limit);
    }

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
    if (total) table.reserve_rows(static_cast<size_t>(*total));

    std::vector<Cell> line(static_cast<size_t>(columns));
    int64_t rows = 0;
    const std::string action = "Lade Zeilen aus " + dataset;
    while (connection.step(s)) {
        for (int c = 0; c < columns; ++c) {
            Cell& cell = line[static_cast<size_t>(c)];
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                cell = Cell::from_integer(sqlite3_column_int64(s, c));
                break;
            case SQLITE_FLOAT:
                cell = Cell::from_real(sqlite3_column_double(s, c));
                break;
            case SQLITE_TEXT: {
                std::string_view text = column_text(s, c);
                if (valid_utf8_prefix(text) == text.size()) cell = Cell::from_text(table.store(text));
                else cell = Cell::from_text(table.store(*repair_utf8(text)));
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(s, c);
                size_t size = static_cast<size_t>(sqlite3_column_bytes(s, c));
                cell = Cell::from_blob(table.store(std::string_view(static_cast<const char*>(blob), blob ? size : 0)));
                break;
            }
            default:
                cell = Cell::null();
            }
        }
        layout.append(table, line, Table::null_cell());
        ++rows;
        // One report per fetched chunk.
        if (rows % SQLITE_CHUNK_ROWS == 0) _report(progress, action, rows, total);
    }
    if (rows % SQLITE_CHUNK_ROWS != 0) _report(progress, action, rows, total);
    return table;
}

std::string _best_sqlite_dataset(const std::string& path, const std::vector<std::string>& names,
                                 const ProgressCallback& progress, const DatasetScorer& scorer) {
    if (names.empty()) return {};
    std::string best = names.front();
    double best_score = -1.0;
    const auto n = static_cast<int64_t>(names.size());
    for (int64_t i = 0; i < n; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        _report(progress, "Prüfe Tabelle/View " + name, i, n);
        auto rows = std::make_shared<Table>(_load_sqlite_rows(path, name, SQLITE_SAMPLE_ROWS));
        double score = 0.0;
        std::set<std::string> fields;
        if (!rows->empty()) {
            DataSource sample{"SQLite", path, name, rows};
            score = scorer(sample);
            for (const std::string& field : rows->fields()) fields.insert(ascii_lower(field));
        }

        std::string lower = ascii_lower(name);
        auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
        if (name.starts_with("v_")) score += 1.0;
        if (fields.contains("party") && fields.contains("percent")) score += 10.0;
        if (has("poll") && has("values")) score += 4.0;
        if (has("coalition") || fields.contains("coalition")) score -= 8.0;
        bool sum_field = std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return f.ends_with("_sum"); });
        if (has("sum") || sum_field) score -= 3.0;
        if (has("raw") || has("cell")) score -= 3.0;

        if (score > best_score) {
            best = name;
            best_score = score;
        }
    }
    return best;
}

}  // namespace brivano::core
