#pragma once

#include <filesystem>

namespace brivano::core {

// The working folder and the folders derived from it, fixed once per process.
struct Paths {
    std::filesystem::path DATA_HOME;
    std::filesystem::path CACHE_DIR;
    std::filesystem::path SETTINGS_PATH;
    std::filesystem::path SETTINGS_PROFILE_DIR;
    std::filesystem::path EXPORT_DIR;
    std::filesystem::path VIDEO_DIR;
    std::filesystem::path TABLE_VIEW_DIR;

    static Paths under(const std::filesystem::path& home);
};

// Resolves the working folder on first use (thread-safe) and returns the fixed paths.
// Throws runtime::NoWorkingFolder when no candidate is usable.
const Paths& paths();

}  // namespace brivano::core
