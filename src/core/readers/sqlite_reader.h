#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/readers/dataset_score.h"
#include "core/table.h"

namespace brivano::core {

// Rows are fetched and reported in chunks of this size.
inline constexpr int64_t SQLITE_CHUNK_ROWS = 5000;
// Rows read of each table or view when choosing among them.
inline constexpr int64_t SQLITE_SAMPLE_ROWS = 500;

// The names of all tables and views of a database (not the engine's own), in binary text order.
std::vector<std::string> list_sqlite_datasets(const std::string& path);

// The dataset that suits the charts best: each is sampled (SQLITE_SAMPLE_ROWS rows), scored by
// `scorer` and adjusted by its name and field names; the first with the strictly highest score
// wins, and the first name when none scores above -1.
std::string _best_sqlite_dataset(const std::string& path, const std::vector<std::string>& names,
                                 const ProgressCallback& progress = {},
                                 const DatasetScorer& scorer = default_dataset_score);

// The rows of one table or view, values with their storage class. Only with a progress callback is
// the total counted first; a report follows each chunk of SQLITE_CHUNK_ROWS rows.
Table _load_sqlite_rows(const std::string& path, const std::string& dataset,
                        std::optional<int64_t> limit = std::nullopt, const ProgressCallback& progress = {});

// The dataset name as an SQL identifier: in double quotes, inner double quotes doubled.
std::string quote_sql_identifier(const std::string& name);

}  // namespace brivano::core
