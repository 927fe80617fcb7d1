#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/table.h"

namespace brivano::core {

// One read of a source: what to read and how the caller follows and stops it. Every reader takes
// this; a reader reports through `report` (which also honours the stop) and calls `check_stop` in
// loops that report rarely, so a cancelled load ends with `Cancelled` within a fraction of a second.
struct ReadRequest {
    std::string path;
    std::optional<std::string> dataset;  // SQLite: the table or view; otherwise ignored
    std::optional<int64_t> limit;        // data rows at most
    ProgressCallback progress;           // may be empty
    std::stop_token stop;                // may be a token that never stops

    void check_stop() const {
        if (stop.stop_requested()) throw Cancelled();
    }
    void report(const std::string& action, std::optional<int64_t> current = std::nullopt,
                std::optional<int64_t> total = std::nullopt) const {
        check_stop();
        if (progress) progress(action, current, total);
    }
};

// A memory failure reads, for the user, like a refused budget: `file_kind` names the file in the
// message ("Textdatei", "Excel-Datei", "ODS-Datei").
template <class Read>
Table refusing_bad_alloc(std::string_view file_kind, Read read) {
    auto refused = [file_kind] {
        return Error("Die " + std::string(file_kind) + " ist zu groß für den verfügbaren Arbeitsspeicher.",
                     ErrorKind::TooLarge);
    };
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw refused();
    } catch (const std::length_error&) {
        throw refused();
    }
}

}  // namespace brivano::core
