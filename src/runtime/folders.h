#pragma once

#include "runtime/messages.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivano::runtime {

inline constexpr const char* APP_FOLDER = "Brivano Kavunde";
inline constexpr const char* MAKER_FOLDER = "MorvekSoftware";
inline constexpr const char* HOME_FILE = "brivano_home.txt";
inline constexpr const char* ENV_HOME = "BRIVANO_HOME";

// Raised when no working-folder candidate can be created.
class NoWorkingFolder : public std::runtime_error {
public:
    NoWorkingFolder() : std::runtime_error(NO_WORKING_FOLDER_MESSAGE) {}
};

// The user's home folder ($HOME, else the password database).
std::filesystem::path user_home();

// A leading "~" (alone or followed by a separator) becomes the user's home folder.
std::filesystem::path expand_user(const std::string& text);

std::filesystem::path _local_appdata();
std::filesystem::path program_root();
std::filesystem::path identity_root();
std::filesystem::path documents_root();
std::filesystem::path default_user_home();
std::filesystem::path executable_root();

// The folder named by the marker file HOME_FILE in `folder`, or nothing.
std::optional<std::filesystem::path> _read_marker(const std::filesystem::path& folder);

// This build carries no development folder, so the developer rule never adds a candidate.
bool is_developer_account();

// The working-folder candidates in the order they are tried.
std::vector<std::filesystem::path> home_candidates();

// The first candidate that exists or can be created, absolute and resolved; throws NoWorkingFolder.
std::filesystem::path resolve_home();
std::filesystem::path resolve_home(const std::vector<std::filesystem::path>& candidates);

}  // namespace brivano::runtime
