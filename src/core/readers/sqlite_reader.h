#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/readers/dataset_score.h"
#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::core {

// Rows are fetched and reported in chunks of this size.
inline constexpr int64_t SQLITE_CHUNK_ROWS = 5000;
// Rows read of each table or view when choosing among them.
inline constexpr int64_t SQLITE_SAMPLE_ROWS = 500;
// How long the choice waits for one table or view before it counts as unreadable: a view can
// recurse without end, and the engine would run it for ever.
inline constexpr std::chrono::milliseconds SQLITE_DATASET_TIME{3000};
// How long the count before a load may take; a longer one (a view without end) leaves the load
// without a known total.
inline constexpr std::chrono::milliseconds SQLITE_COUNT_TIME{5000};
// A load ends with a German error past this time, or past these rows when its count was given up:
// a view can also produce rows without end, slowly or fast, and the memory bound alone would let
// it take half the machine.
inline constexpr std::chrono::milliseconds SQLITE_LOAD_TIME{300'000};
inline constexpr int64_t SQLITE_LOAD_MAX_ROWS = 20'000'000;
// Bytes of a binary value that are kept: it only ever serves as a label, and a label of
// megabytes helps nobody while every step after the reader would walk all of it.
inline constexpr size_t SQLITE_BINARY_PREFIX = 4096;

// What one SQLite read may spend. Tests make these small; the workbench keeps the defaults.
struct SqliteLimits {
    std::chrono::milliseconds dataset_time = SQLITE_DATASET_TIME;  // per dataset, during the choice
    std::optional<size_t> memory_bytes;                            // per read; empty: MemoryBudget's own
    std::chrono::milliseconds count_time = SQLITE_COUNT_TIME;
    std::chrono::milliseconds load_time = SQLITE_LOAD_TIME;
    int64_t load_rows = SQLITE_LOAD_MAX_ROWS;
};

// The names of all tables and views of a database (not the engine's own), in binary text order.
std::vector<std::string> list_sqlite_datasets(const std::string& path);

// The dataset that suits the charts best: each is sampled (SQLITE_SAMPLE_ROWS rows) over one
// connection, scored by `scorer` and adjusted by its name and field names; the first with the
// strictly highest score wins, and the first readable name when none scores above -1. A dataset
// whose sample fails (an error of the engine, the time or the memory limit) is reported as
// skipped and left out; when all fail, the choice fails. A stop request ends it with Cancelled.
std::string _best_sqlite_dataset(const ReadRequest& request, const std::vector<std::string>& names,
                                 const DatasetScorer& scorer = default_dataset_score, const SqliteLimits& limits = {});

// The rows of one table or view (`request.limit` rows at most), values with their storage class;
// binary values keep their first SQLITE_BINARY_PREFIX bytes. Only with a progress callback is the
// total counted first; a report follows each chunk of SQLITE_CHUNK_ROWS rows. The bytes of every
// cell count against the memory limit; a stop request ends the read, also inside a query.
Table _load_sqlite_rows(const ReadRequest& request, const std::string& dataset, const SqliteLimits& limits = {});

// The dataset name as an SQL identifier: in double quotes, inner double quotes doubled.
std::string quote_sql_identifier(const std::string& name);

}  // namespace brivano::core
