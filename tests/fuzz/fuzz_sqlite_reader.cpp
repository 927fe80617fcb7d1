// The SQLite reader on databases made from the input as an SQL script: tables and views of any
// shape (endless recursion, huge values, failing expressions) must end in a result or an Error,
// within the time and memory limits given, never in a crash or a hang.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/error.h"
#include "core/readers/sqlite_reader.h"
#include "fuzz_check.h"
#include "fuzz_reader_checks.h"

namespace {

using namespace brivano::core;

// Only what builds tables and views is allowed while the database is made: no ATTACH, VACUUM
// INTO or pragma may touch any file but the one database.
int allow_schema_only(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_INDEX:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
        case SQLITE_TRANSACTION: return SQLITE_OK;
        default: return SQLITE_DENY;
    }
}

int stop_after_deadline(void* deadline) {
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline);
}

// Makes the database; false when the script does not make one in time.
bool make_database(const std::string& path, const std::string& script) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // A scratch file: no journal and no waiting for the disk.
    sqlite3_exec(db, "pragma journal_mode=off; pragma synchronous=off;", nullptr, nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_set_authorizer(db, allow_schema_only, nullptr);
    sqlite3_progress_handler(db, 1000, stop_after_deadline, &deadline);
    sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// Stops the read after a while, as a user would: an endless view asked for by name only ends so.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds after)
        : thread_([this, after](std::stop_token own) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              if (!wake.wait_for(lock, own, after, [] { return false; })) stop_.request_stop();
          }) {}
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::stop_source stop_;
    std::jthread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("brivano-fuzz-sqlite-" + std::to_string(::getpid()) + ".db"))
            .string();
    if (!make_database(path, std::string(reinterpret_cast<const char*>(data), size))) return 0;

    brivano::fuzz::HangGuard guard;
    const SqliteLimits limits{std::chrono::milliseconds(100), size_t{16} << 20};
    try {
        std::vector<std::string> names = list_sqlite_datasets(path);
        if (names.empty()) return 0;
        Watchdog watchdog(std::chrono::milliseconds(500));
        ReadRequest request{path, std::nullopt, size % 3 == 0 ? std::optional<int64_t>(7) : std::nullopt,
                            [](const std::string&, std::optional<int64_t>, std::optional<int64_t>) {},
                            watchdog.token()};
        std::string chosen = _best_sqlite_dataset(request, names, default_dataset_score, limits);
        FUZZ_CHECK(std::find(names.begin(), names.end(), chosen) != names.end());
        Table table = _load_sqlite_rows(request, chosen, limits);
        FUZZ_CHECK(!request.limit || static_cast<int64_t>(table.row_count()) <= *request.limit);
        for (size_t r = 0; r < table.row_count(); ++r)
            for (const Cell& cell : table.cells_of(r))
                FUZZ_CHECK(cell.type != CellType::Blob || cell.size <= SQLITE_BINARY_PREFIX);
        volatile uint64_t sink = touch_table(table);
        (void)sink;
    } catch (const Error&) {
    }
    return 0;
}
