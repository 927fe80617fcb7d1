/*
 * Opens an SQLite file read-only, runs statements on it and turns result codes into German errors
 * with a kind. Failures of preparing and stepping meet in one place, which throws either a
 * cancellation or an error naming the dataset or the file. A callback run by the engine during a
 * query notes why it must stop, and the error path reads and clears that note. The free functions
 * at the end read the columns of the row a statement currently stands on.
 */
#include "core/sqlite_connection.h"

#include <sqlite3.h>

namespace brivano::core {

namespace {

// Virtual-machine steps between two looks at the stop request and the clock: a few microseconds.
constexpr int PROGRESS_STEPS = 1000;

}  // namespace

// The v2 close accepts null and puts off the real close until outstanding statements are
// finalized, so a statement may be released after its connection.
void SqliteDatabaseCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteStatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

std::pair<std::string, ErrorKind> sqlite_reason_of(int code) {
    // Extended codes keep the primary code in their low byte: 266, a read error, becomes 10, which
    // is SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_NOTADB: return {"keine SQLite-Datenbank", ErrorKind::Input};
        case SQLITE_CORRUPT: return {"die Datenbank ist beschädigt", ErrorKind::Input};
        case SQLITE_CANTOPEN: return {"die Datei lässt sich nicht öffnen", ErrorKind::NotFound};
        case SQLITE_PERM:
        case SQLITE_AUTH: return {"der Zugriff wurde verweigert", ErrorKind::Permission};
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return {"die Datenbank ist gesperrt", ErrorKind::Io};
        case SQLITE_IOERR: return {"Lesefehler", ErrorKind::Io};
        case SQLITE_NOMEM: return {"kein Speicher", ErrorKind::TooLarge};
        case SQLITE_TOOBIG: return {"ein Wert ist zu groß", ErrorKind::TooLarge};
        case SQLITE_ERROR:
            return {"die Abfrage ist ungültig (fehlende Tabelle oder Spalte, fehlerhafte Definition)",
                    ErrorKind::Input};
        default: return {"Fehlercode " + std::to_string(code & 0xff), ErrorKind::Input};
    }
}

SqliteConnection::SqliteConnection(const std::string& path, std::stop_token stop)
    : path_(path), stop_(std::move(stop)) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the result is checked, because SQLite usually hands out a handle even when
    // opening fails, and it must still be closed. A null handle means that memory ran out.
    db_.reset(db);
    if (rc != SQLITE_OK) {
        auto [reason, kind] = sqlite_reason_of(db ? sqlite3_errcode(db) : SQLITE_NOMEM);
        throw Error("Die SQLite-Datei lässt sich nicht lesen: " + path_ + " (" + reason + ").", kind);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A lock held by another connection is waited for up to two seconds before SQLITE_BUSY comes
    // back.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_progress_handler(db, PROGRESS_STEPS, &SqliteConnection::keep_going, this);
}

Statement SqliteConnection::prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // No tail pointer is requested, so text after the first statement in `sql` is ignored.
    int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return Statement(statement);
}

// Needs no return after the last call, since `fail` always throws.
bool SqliteConnection::step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
}

// Called by the engine, where a nonzero result aborts the query with SQLITE_INTERRUPT. That code
// does not tell the cause, so it is kept in `stopped_`; a stop request takes precedence over a
// passed deadline.
int SqliteConnection::keep_going(void* self) {
    auto* connection = static_cast<SqliteConnection*>(self);
    if (connection->stop_.stop_requested())
        connection->stopped_ = Stop::Requested;
    else if (connection->deadline_ && std::chrono::steady_clock::now() > *connection->deadline_)
        connection->stopped_ = Stop::Deadline;
    return connection->stopped_ == Stop::None ? 0 : 1;
}

void SqliteConnection::fail(int rc) {
    // Clearing the cause lets the connection be used again; left set, it would make the callback
    // abort later queries too.
    Stop stopped = std::exchange(stopped_, Stop::None);
    if ((rc & 0xff) == SQLITE_INTERRUPT && stopped == Stop::Requested) throw Cancelled();
    // `dataset_` is a borrowed pointer, so the string given to `set_dataset` must still exist
    // here.
    std::string where = dataset_ ? "Die SQLite-Tabelle bzw. der View \"" + *dataset_ + "\" lässt sich nicht lesen"
                                 : "Die SQLite-Datei lässt sich nicht lesen: " + path_;
    if ((rc & 0xff) == SQLITE_INTERRUPT && stopped == Stop::Deadline) {
        // Whole seconds from ten upwards are shown as seconds: 30000 gives "30 Sekunden", while
        // 5000 and 10500 stay in milliseconds.
        const std::string limit = budget_.count() >= 10000 && budget_.count() % 1000 == 0
                                      ? std::to_string(budget_.count() / 1000) + " Sekunden"
                                      : std::to_string(budget_.count()) + " ms";
        throw Error(where + " (die Abfrage dauerte länger als " + limit + ").", ErrorKind::TooLarge);
    }
    auto [reason, kind] = sqlite_reason_of(sqlite3_extended_errcode(db_.get()));
    throw Error(where + " (" + reason + ").", kind);
}

int column_count(sqlite3_stmt* statement) { return sqlite3_column_count(statement); }

std::string column_name(sqlite3_stmt* statement, int column) {
    const char* name = sqlite3_column_name(statement, column);
    return name ? std::string(name) : std::string();
}

// Ask for the type before reading the value: a read that converts the value leaves the reported
// type undefined.
SqliteType column_type(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return SqliteType::integer;
        case SQLITE_FLOAT: return SqliteType::real;
        case SQLITE_TEXT: return SqliteType::text;
        case SQLITE_BLOB: return SqliteType::blob;
        default: return SqliteType::null;
    }
}

std::int64_t column_int64(sqlite3_stmt* statement, int column) { return sqlite3_column_int64(statement, column); }

double column_double(sqlite3_stmt* statement, int column) { return sqlite3_column_double(statement, column); }

std::string_view column_text(sqlite3_stmt* statement, int column) {
    // The text must be fetched before its byte count, because fetching may convert the value to
    // UTF-8 and change its length. Using the count keeps embedded zero bytes; NULL gives an empty
    // view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

}  // namespace brivano::core
