#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"

// The engine's handles, declared here so that users of the connection need not include its header.
struct sqlite3;
struct sqlite3_stmt;

namespace brivano::core {

struct SqliteDatabaseCloser {
    void operator()(sqlite3* db) const;
};
struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

// The engine's reasons are English; the user reads a German one chosen by the result code.
std::pair<std::string, ErrorKind> sqlite_reason_of(int code);

// One read-only connection for everything one call reads. The file is never created or changed;
// the schema of a foreign file is not trusted to run functions with side effects. While a query
// runs, the engine asks every few thousand steps whether to go on: not after a stop request, and
// not past the deadline when one is set.
class SqliteConnection {
public:
    // Throws Error ("Die SQLite-Datei lässt sich nicht lesen: {path} ({reason}).") when the file
    // cannot be opened; a missing file stays missing.
    explicit SqliteConnection(const std::string& path, std::stop_token stop = {});
    SqliteConnection(const SqliteConnection&) = delete;  // the engine holds its address
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    const std::string& path() const { return path_; }
    // The dataset named in errors; empty while the file itself is read.
    void set_dataset(const std::string* dataset) { dataset_ = dataset; }
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline,
                      std::chrono::milliseconds budget = {}) {
        deadline_ = deadline;
        budget_ = budget;
    }

    Statement prepare(const std::string& sql);
    // Steps once; true when a row is there.
    bool step(sqlite3_stmt* statement);

private:
    enum class Stop { None, Requested, Deadline };

    static int keep_going(void* self);
    [[noreturn]] void fail(int rc);

    std::string path_;
    std::stop_token stop_;
    std::unique_ptr<sqlite3, SqliteDatabaseCloser> db_;
    const std::string* dataset_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::chrono::milliseconds budget_{};
    Stop stopped_ = Stop::None;
};

// The current row's values, for readers that do not include the engine's header.
enum class SqliteType { null, integer, real, text, blob };
int column_count(sqlite3_stmt* statement);
std::string column_name(sqlite3_stmt* statement, int column);
SqliteType column_type(sqlite3_stmt* statement, int column);
std::int64_t column_int64(sqlite3_stmt* statement, int column);
double column_double(sqlite3_stmt* statement, int column);
// The bytes as stored (possibly ill-formed UTF-8); valid until the next step.
std::string_view column_text(sqlite3_stmt* statement, int column);

}  // namespace brivano::core
