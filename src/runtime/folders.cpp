/*
 * Works out the per-user folders of the program from the environment, system settings and a marker
 * file. The fixed roots for programs, identity and documents are built from environment variables
 * with fallbacks. resolve_home() goes further: it collects candidates in order of priority,
 * creates the first one that works and returns its resolved path. Nothing is cached, so every call
 * reads the environment and files anew and can answer differently after a change.
 */
#include "runtime/folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

namespace brivano::runtime {

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one look the same to the callers, which all fall back on an empty
// text.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Decodes each sequence into cp, with n as the number of bytes after the lead byte. For C3 A9, n
// is 1 and cp becomes (3 << 6) | 0x29 = 0xE9.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else
            return false;
        for (size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text is invalid.
            if (i + k >= s.size()) return false;
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects code points written with more bytes than they need, such as C0 80 for 0, values
        // above 10FFFF, and surrogates.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Strips Unicode white space that can surround a path in a hand-edited file.
std::string trim_text(const std::string& s) {
    // Sets len to the byte length of the white space starting at pos; when it returns false, len
    // is of no use. The text must be valid UTF-8, which _read_marker checks beforehand.
    auto is_space_at = [&](size_t pos, size_t& len) {
        unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            len = 1;
            return true;
        }
        if (c == 0xC2 && pos + 1 < s.size() &&
            (static_cast<unsigned char>(s[pos + 1]) == 0xA0 || static_cast<unsigned char>(s[pos + 1]) == 0x85)) {
            len = 2;
            return true;
        }
        if (c == 0xE3 && s.compare(pos, 3, "\xE3\x80\x80") == 0) {
            len = 3;
            return true;
        }
        if (c == 0xE2 && pos + 2 < s.size()) {
            unsigned char b1 = static_cast<unsigned char>(s[pos + 1]);
            unsigned char b2 = static_cast<unsigned char>(s[pos + 2]);
            if ((b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) || (b1 == 0x81 && b2 == 0x9F)) {
                len = 3;
                return true;
            }
        }
        return false;
    };
    size_t begin = 0, len = 0;
    while (begin < s.size() && is_space_at(begin, len)) begin += len;
    size_t end = s.size();
    while (end > begin) {
        // walk back to the start of the last code point
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The space must reach exactly to end. For "/a" followed by C2 A0, end is 4 and start
        // walks back to 2; 2 + 2 is 4, so end becomes 2 and "/a" remains.
        if (is_space_at(start, len) && start + len == end)
            end = start;
        else
            break;
    }
    return s.substr(begin, end - begin);
}

}  // namespace

// HOME wins on every platform, so setting it redirects all folders derived from here; the
// account's own entry is asked only after it.
fs::path user_home() {
    std::string home = env("HOME");
    if (!home.empty()) return fs::path(home);
#ifndef _WIN32
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
#else
    std::string profile = env("USERPROFILE");
    if (!profile.empty()) return fs::path(profile);
#endif
    return fs::path("/");
}

fs::path expand_user(const std::string& text) {
    // Only a lone "~" or one followed by a separator is expanded; "~name/x" comes back unchanged.
    if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\')) {
        std::string rest = text.substr(1);
        while (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) rest.erase(0, 1);
#ifndef _WIN32
        for (char& c : rest)
            if (c == '\\') c = '/';
#endif
        // The leading separators had to go first: joining with an absolute right side would
        // discard the home folder. "~//data" thus gives data inside the home folder.
        return rest.empty() ? user_home() : user_home() / rest;
    }
    return fs::path(text);
}

// LOCALAPPDATA is honoured on every platform, ahead of the platform's own default.
fs::path _local_appdata() {
    std::string local = env("LOCALAPPDATA");
    if (!local.empty()) return fs::path(local);
#ifdef _WIN32
    return user_home() / "AppData" / "Local";
#else
    // The per-user data folder of the desktop standard plays the role of the local application data.
    std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty()) return fs::path(xdg);
    return user_home() / ".local" / "share";
#endif
}

fs::path program_root() { return _local_appdata() / "Programs" / MAKER_FOLDER / APP_FOLDER; }

fs::path identity_root() { return _local_appdata() / MAKER_FOLDER / APP_FOLDER; }

#ifndef _WIN32
namespace {

// XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs ("$HOME/Dokumente").
std::optional<fs::path> xdg_documents_dir() {
    std::string direct = env("XDG_DOCUMENTS_DIR");
    if (!direct.empty()) return fs::path(direct);
    std::string config = env("XDG_CONFIG_HOME");
    fs::path config_dir = config.empty() ? user_home() / ".config" : fs::path(config);
    std::ifstream in(config_dir / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // Tests for the key at the very start of the line, so commented or indented entries are
        // passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Dokumente" loses its quotes, then the five characters of $HOME and the slash, and
        // Dokumente is joined to user_home().
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
            if (rest.empty()) return std::nullopt;  // the home folder itself is no documents folder
            return user_home() / rest;
        }
        // A relative value is ignored and reading goes on with the next line.
        if (!value.empty() && value[0] == '/') return fs::path(value);
    }
    return std::nullopt;
}

}  // namespace
#endif

fs::path documents_root() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buffer.data()))) {
        // Cuts the buffer at the first null character; otherwise the path would carry the unused
        // rest.
        buffer.resize(wcslen(buffer.c_str()));
        if (!buffer.empty()) return fs::path(buffer);
    }
#else
    if (auto xdg = xdg_documents_dir()) return *xdg;
#endif
    std::string profile = env("USERPROFILE");
    return (profile.empty() ? user_home() : fs::path(profile)) / "Documents";
}

fs::path default_user_home() { return documents_root() / MAKER_FOLDER / APP_FOLDER; }

fs::path executable_root() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without the link the current directory stands in, so the marker is then looked for wherever
    // the program was started.
    if (ec) return fs::current_path();
    return exe.parent_path();
#endif
}

std::optional<fs::path> _read_marker(const fs::path& folder) {
    std::ifstream in(folder / HOME_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string text = buffer.str();
    // The byte order mark has to go before trimming, which does not count it as white space and
    // would stop at it.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (!valid_utf8(text)) return std::nullopt;
    // Trimming precedes the quotes, as a final line break would otherwise hide the closing one.
    // Spaces inside the quotes are kept.
    text = trim_text(text);
    while (!text.empty() && text.front() == '"') text.erase(0, 1);
    while (!text.empty() && text.back() == '"') text.pop_back();
    // A blank marker counts as none, so the next candidate gets its turn.
    if (text.empty()) return std::nullopt;
    return expand_user(text);
}

bool is_developer_account() { return false; }

// Order is priority: environment, marker, default. The default is added unconditionally, so the
// list is never empty.
std::vector<fs::path> home_candidates() {
    std::vector<fs::path> candidates;
    std::string from_env = env(ENV_HOME);
    if (!from_env.empty()) candidates.push_back(expand_user(from_env));
    if (auto marker = _read_marker(executable_root())) candidates.push_back(*marker);
    candidates.push_back(default_user_home());
    return candidates;
}

fs::path resolve_home(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        // Creates missing folders as a side effect, but only up to the first candidate that works;
        // later ones are not touched.
        fs::create_directories(candidate, ec);
        if (ec) continue;
        if (!fs::is_directory(candidate, ec)) continue;
        fs::path resolved = fs::weakly_canonical(fs::absolute(candidate, ec), ec);
        // If links cannot be resolved, the plain absolute path is used instead of giving up the
        // candidate.
        if (ec) resolved = fs::absolute(candidate);
        return resolved;
    }
    // Reached when every candidate failed or the list was empty.
    throw NoWorkingFolder();
}

fs::path resolve_home() { return resolve_home(home_candidates()); }

}  // namespace brivano::runtime
