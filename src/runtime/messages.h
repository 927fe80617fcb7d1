#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

// The German texts of the runtime layer. The core layer has its own table (core/messages.h) and
// reuses the operating-system reasons from here, so a reason reads the same wherever it is shown.
namespace brivano::runtime {

inline constexpr const char* NO_WORKING_FOLDER_MESSAGE = "Kein beschreibbarer Arbeitsordner für Brivano gefunden.";
inline constexpr const char* TEMP_WARNING_TITLE = "Brivano Kavunde - TEMP/TMP nicht beschreibbar";

// The warning shown when TEMP/TMP cannot be written; the folders are joined with ", ".
std::string temp_failure_message(const std::vector<std::filesystem::path>& folders);

// The reason behind an operating-system error number, in German and without a final full stop,
// e.g. "Kein Platz auf dem Datenträger". Unknown numbers give a generic text with the number.
std::string os_reason(int errnum);

// The error number our writers report for a target that exists but is no regular file (a device,
// a pipe, a socket): they never write into one.
inline constexpr int NOT_A_REGULAR_FILE = ENOTSUP;

// "{reason}: {path}" — the one form in which a failed file operation is shown.
std::string os_failure_text(int errnum, const std::filesystem::path& path);

// The single-instance lock could not be taken for a reason other than a running instance.
std::string lock_failure_message(const std::filesystem::path& lock_file, int errnum);

// No private folder for the single-instance lock could be found or made.
std::string no_lock_folder_message(const std::filesystem::path& folder);

}  // namespace brivano::runtime
