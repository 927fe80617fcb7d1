#pragma once

#include <sqlite3.h>
#include <zip.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/readers/read_request.h"
#include "core/table.h"

namespace brivano::test {

inline const std::filesystem::path READER_DATA = std::filesystem::path(BRIVANO_TEST_DATA) / "readers";

// A cell as the tests compare it: nullopt for no value, else its text (numbers in plain form).
inline std::optional<std::string> cell_text(const core::Cell& cell) {
    switch (cell.type) {
        case core::CellType::Null: return std::nullopt;
        case core::CellType::Integer: return std::to_string(cell.integer);
        case core::CellType::Real: {
            // Six decimals as printf would write them, but never with the desktop's decimal comma.
            char buffer[400];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, cell.real, std::chars_format::fixed, 6).ptr;
            return std::string(buffer, end);
        }
        default: return std::string(cell.text());
    }
}

using Cells = std::vector<std::optional<std::string>>;

inline std::vector<Cells> table_rows(const core::Table& table) {
    std::vector<Cells> rows;
    for (size_t r = 0; r < table.row_count(); ++r) {
        Cells row;
        for (const core::Cell& cell : table.cells_of(r)) row.push_back(cell_text(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes a zip archive with the given members (name, bytes), stored uncompressed or deflated.
inline void write_zip(const std::filesystem::path& path,
                      const std::vector<std::pair<std::string, std::string>>& members) {
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    if (zip_close(archive) < 0) throw std::runtime_error("zip_close failed");
}

// Runs SQL on a new database file.
inline void write_database(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.string().c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sql failed: " + text);
}

// A read of a file as the tests ask for it.
inline core::ReadRequest request_of(const std::filesystem::path& path, std::optional<int64_t> limit = std::nullopt,
                                    core::ProgressCallback progress = {},
                                    std::optional<std::string> dataset = std::nullopt) {
    core::ReadRequest request;
    request.path = path.string();
    request.dataset = std::move(dataset);
    request.limit = limit;
    request.progress = std::move(progress);
    return request;
}

// A progress report as received.
struct Report {
    std::string action;
    std::optional<int64_t> current, total;
    bool operator==(const Report&) const = default;
};

struct ProgressLog {
    std::vector<Report> reports;
    core::ProgressCallback callback() {
        return [this](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
            reports.push_back({action, current, total});
        };
    }
};

inline void PrintTo(const Report& r, std::ostream* os) {
    *os << "{" << r.action << ", " << (r.current ? std::to_string(*r.current) : "-") << ", "
        << (r.total ? std::to_string(*r.total) : "-") << "}";
}

}  // namespace brivano::test
