#pragma once

#include "core/error.h"
#include "runtime/messages.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

// The German texts of the data core, and the one formatter through which operating-system and
// library failures reach a user: never an English system text, never a temporary file's name.
namespace brivano::core {

using runtime::os_reason;

// The kind of failure behind an operating-system error number.
ErrorKind error_kind_for(int errnum);

// "{German reason}: {target}", e.g. "Kein Platz auf dem Datenträger: /daten/export.csv". The
// target is the file the user asked for; the path inside the failure (perhaps a temporary file
// or a folder on the way) is not shown.
std::string describe_failure(const std::filesystem::filesystem_error& failure, const std::filesystem::path& target);

// The same as an Error with the matching kind, for writers that let failures rise.
Error failure_error(const std::filesystem::filesystem_error& failure, const std::filesystem::path& target);

// The text to show for any exception that reaches a user: an Error's own message, a German text
// for file-system, system and memory failures, and a German generic text for the rest.
std::string describe_exception(const std::exception& failure);

inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Nicht genug Arbeitsspeicher.";
inline constexpr std::string_view NUL_BYTES_MESSAGE =
    "Die Datei enthält Null-Bytes und ist keine lesbare Textdatei (UTF-8, UTF-16 oder Windows-1252).";
inline constexpr const char* UNEXPECTED_FAILURE_MESSAGE = "Unerwarteter interner Fehler.";

// "Die SQLite-Tabelle bzw. der View "{name}" hat mehr als {rows} Zeilen; mehr liest das Programm
// nicht." with the rows written with dots between thousands.
std::string sqlite_too_many_rows_message(const std::string& dataset, int64_t rows);

// What a load left out around a delimited table: "5 Zeilen über der Tabelle und 3 darunter
// übersprungen.", "1 Zeile über der Tabelle übersprungen.", "3 Zeilen unter der Tabelle
// übersprungen."; empty when nothing was left out.
std::string skipped_lines_notice(int64_t above, int64_t below);

// "{path} ist eine Pipe (FIFO), keine Datei." and the like for whatever a path names that is no
// regular file (a folder, a device, a socket).
std::string not_a_file_message(const std::string& path, std::filesystem::file_type type);

// The settings file could not be read; it is kept and copied aside before the next save.
std::string broken_settings_found_notice(const std::filesystem::path& settings_file);

// Shown once the unreadable settings file has been copied aside, before the first save replaced it.
std::string broken_settings_saved_notice(const std::filesystem::path& copy);

}  // namespace brivano::core
