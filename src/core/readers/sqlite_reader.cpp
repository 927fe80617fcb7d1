#include "core/readers/sqlite_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/error.h"
#include "core/memory_budget.h"
#include "core/readers/table_builder.h"
#include "core/readers/text_util.h"

namespace brivano::core {

namespace {

constexpr const char* LIST_QUERY =
    "select name from sqlite_master where type in ('table','view') and name not like 'sqlite_%' order by name";

// Virtual-machine steps between two looks at the stop request and the clock: a few microseconds.
constexpr int PROGRESS_STEPS = 1000;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The engine's reasons are English; the user reads a German one chosen by the result code.
std::pair<std::string, ErrorKind> reason_of(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return {"keine SQLite-Datenbank", ErrorKind::Input};
    case SQLITE_CORRUPT:
        return {"die Datenbank ist beschädigt", ErrorKind::Input};
    case SQLITE_CANTOPEN:
        return {"die Datei lässt sich nicht öffnen", ErrorKind::NotFound};
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {"der Zugriff wurde verweigert", ErrorKind::Permission};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {"die Datenbank ist gesperrt", ErrorKind::Io};
    case SQLITE_IOERR:
        return {"Lesefehler", ErrorKind::Io};
    case SQLITE_NOMEM:
        return {"kein Speicher", ErrorKind::TooLarge};
    case SQLITE_TOOBIG:
        return {"ein Wert ist zu groß", ErrorKind::TooLarge};
    case SQLITE_ERROR:
        return {"die Abfrage ist ungültig (fehlende Tabelle oder Spalte, fehlerhafte Definition)", ErrorKind::Input};
    default:
        return {"Fehlercode " + std::to_string(code & 0xff), ErrorKind::Input};
    }
}

[[noreturn]] void fail_open(sqlite3* db, const std::string& path) {
    auto [reason, kind] = reason_of(db ? sqlite3_errcode(db) : SQLITE_NOMEM);
    throw Error("Die SQLite-Datei lässt sich nicht lesen: " + path + " (" + reason + ").", kind);
}

// One read-only connection for everything one call reads. The file is never created or changed;
// the schema of a foreign file is not trusted to run functions with side effects. While a query
// runs, the engine asks every PROGRESS_STEPS steps whether to go on: not after a stop request, and
// not past the deadline when one is set.
class Connection {
public:
    Connection(const std::string& path, std::stop_token stop) : path_(path), stop_(std::move(stop)) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK) fail_open(db, path_);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_busy_timeout(db, 2000);
        sqlite3_progress_handler(db, PROGRESS_STEPS, &Connection::keep_going, this);
    }
    Connection(const Connection&) = delete;  // the engine holds its address
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return path_; }
    // The dataset named in errors; empty while the file itself is read.
    void set_dataset(const std::string* dataset) { dataset_ = dataset; }
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline,
                      std::chrono::milliseconds budget = {}) {
        deadline_ = deadline;
        budget_ = budget;
    }

    Statement prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        return Statement(statement);
    }

    // Steps once; true when a row is there.
    bool step(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(rc);
    }

private:
    enum class Stop { None, Requested, Deadline };

    static int keep_going(void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (connection->stop_.stop_requested()) connection->stopped_ = Stop::Requested;
        else if (connection->deadline_ && std::chrono::steady_clock::now() > *connection->deadline_)
            connection->stopped_ = Stop::Deadline;
        return connection->stopped_ == Stop::None ? 0 : 1;
    }

    [[noreturn]] void fail(int rc) {
        Stop stopped = std::exchange(stopped_, Stop::None);
        if ((rc & 0xff) == SQLITE_INTERRUPT && stopped == Stop::Requested) throw Cancelled();
        std::string where = dataset_ ? "Die SQLite-Tabelle bzw. der View \"" + *dataset_ + "\" lässt sich nicht lesen"
                                     : "Die SQLite-Datei lässt sich nicht lesen: " + path_;
        if ((rc & 0xff) == SQLITE_INTERRUPT && stopped == Stop::Deadline) {
            throw Error(where + " (die Abfrage dauerte länger als " + std::to_string(budget_.count()) + " ms).",
                        ErrorKind::TooLarge);
        }
        auto [reason, kind] = reason_of(sqlite3_extended_errcode(db_.get()));
        throw Error(where + " (" + reason + ").", kind);
    }

    std::string path_;
    std::stop_token stop_;
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
    const std::string* dataset_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::chrono::milliseconds budget_{};
    Stop stopped_ = Stop::None;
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

MemoryBudget budget_for(const SqliteLimits& limits) {
    return limits.memory_bytes ? MemoryBudget(*limits.memory_bytes) : MemoryBudget();
}

// Reads one dataset over an open connection. `progress` is null for a read without reports (and
// then without the count of rows beforehand).
Table read_rows(Connection& connection, const std::string& dataset, std::optional<int64_t> limit,
                const ReadRequest* progress, MemoryBudget& budget) {
    if (limit && *limit < 0) limit = 0;
    connection.set_dataset(&dataset);
    std::string quoted = quote_sql_identifier(dataset);

    std::optional<int64_t> total;
    if (progress && progress->progress) {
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
        if (!total || rows >= *total) budget.charge(row_bytes, dataset);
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
                // The size is known before the engine hands out the bytes.
                budget.charge(static_cast<size_t>(sqlite3_column_bytes(s, c)), dataset);
                std::string_view text = column_text(s, c);
                if (valid_utf8_prefix(text) == text.size()) cell = Cell::from_text(table.store(text));
                else cell = Cell::from_text(table.store(*repair_utf8(text)));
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
            default:
                cell = Cell::null();
            }
        }
        layout.append(table, line, Table::null_cell());
        ++rows;
        // One report per fetched chunk.
        if (progress && rows % SQLITE_CHUNK_ROWS == 0) progress->report(action, rows, total);
    }
    if (progress && rows % SQLITE_CHUNK_ROWS != 0) progress->report(action, rows, total);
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
    return read_rows(connection, dataset, request.limit, &request, budget);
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
        bool sum_field = std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return f.ends_with("_sum"); });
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
        throw Error("Keine Tabelle und kein View der SQLite-Datei lässt sich lesen. " + *first_failure, ErrorKind::Input);
    return *best;
}

}  // namespace brivano::core
