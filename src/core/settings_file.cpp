#include "core/settings_file.h"

#include "core/messages.h"
#include "core/paths.h"
#include "runtime/atomic_file.h"
#include "runtime/local_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <map>
#include <mutex>

namespace brivano::core {

namespace fs = std::filesystem;

namespace {

// The parser keeps its own stack, but everything that later walks the document (copying, writing,
// destroying) recurses per level; a file of nothing but brackets must not reach those. Brackets
// inside strings do not count.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

struct RawSettings {
    SettingsFileState state = SettingsFileState::Missing;
    std::string bytes;
};

// Opened without blocking (a pipe at the path would otherwise wait for a writer forever), then
// only a regular file is read, and never more than the cap.
RawSettings read_raw(const fs::path& file) {
    RawSettings raw;
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        struct stat st {};
        if (err == ENOENT || err == ENOTDIR)
            raw.state = SettingsFileState::Missing;
        else if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            raw.state = SettingsFileState::Broken;
        else
            raw.state = SettingsFileState::NotAFile;
        return raw;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raw.state = SettingsFileState::NotAFile;
        return raw;
    }
    raw.state = SettingsFileState::Read;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || raw.bytes.size() + static_cast<size_t>(n) > SETTINGS_MAX_BYTES) {
            raw.state = SettingsFileState::Broken;
            raw.bytes.clear();
            break;
        }
        if (n == 0) break;
        raw.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return raw;
}

// What identifies the file this process wrote last, so that the next save need not read it again
// to know it is no broken file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileStamp> stamp_of(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::mutex written_guard;
std::map<std::string, FileStamp> written_by_us;
// The broken contents already copied aside: a save that fails after the copy (a full disk) and is
// tried again must not copy the same content once more.
std::map<std::string, FileStamp> broken_copied;

bool broken_already_copied(const fs::path& file) {
    auto now = stamp_of(file);
    std::lock_guard lock(written_guard);
    auto it = broken_copied.find(file.string());
    return now && it != broken_copied.end() && it->second == *now;
}

void remember_broken_copied(const fs::path& file) {
    if (auto now = stamp_of(file)) {
        std::lock_guard lock(written_guard);
        broken_copied[file.string()] = *now;
    }
}

bool unchanged_since_our_save(const fs::path& file) {
    auto now = stamp_of(file);
    std::lock_guard lock(written_guard);
    auto it = written_by_us.find(file.string());
    return now && it != written_by_us.end() && it->second == *now;
}

void remember_our_save(const fs::path& file) {
    auto now = stamp_of(file);
    std::lock_guard lock(written_guard);
    if (now)
        written_by_us[file.string()] = *now;
    else
        written_by_us.erase(file.string());
}

// Keeps the unreadable file under "{name}.broken-{date-time}" beside it. A hard link needs no
// read permission and no space; a copy serves where links are refused.
fs::path keep_broken_copy(const fs::path& file) {
    const std::string base = file.filename().string() + ".broken-" + runtime::compact_date_time(runtime::local_now());
    for (int attempt = 1;; ++attempt) {
        fs::path copy = file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW) == 0) return copy;
        if (errno == EEXIST) continue;
        std::error_code ec;
        if (fs::copy_file(file, copy, fs::copy_options::none, ec)) return copy;
        if (ec == std::errc::file_exists) continue;
        throw fs::filesystem_error("Einstellungsdatei kann nicht gesichert werden", copy, ec);
    }
}

}  // namespace

std::string dump_json(const Json& value) {
    return value.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::optional<Json> parse_json(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (nests_deeper_than(text, JSON_MAX_DEPTH)) return std::nullopt;
    // The parser rejects invalid UTF-8 inside strings; outside strings any stray byte is a syntax error.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

SettingsLoad read_settings_file(const fs::path& file) {
    SettingsLoad load;
    RawSettings raw = read_raw(file);
    load.state = raw.state;
    if (raw.state != SettingsFileState::Read) return load;
    auto parsed = parse_json(raw.bytes);
    if (!parsed || !parsed->is_object()) {
        load.state = SettingsFileState::Broken;
        return load;
    }
    load.document = std::move(*parsed);
    return load;
}

Json load_settings(const fs::path& file) { return read_settings_file(file).document; }

Json load_settings() { return load_settings(paths().SETTINGS_PATH); }

SettingsSave save_settings(const Json& document, const fs::path& file) {
    SettingsSave result;
    const std::string text = dump_json(document);
    try {
        fs::create_directories(file.parent_path());
        if (!unchanged_since_our_save(file) && !broken_already_copied(file) &&
            read_settings_file(file).state == SettingsFileState::Broken) {
            result.broken_copy = keep_broken_copy(file);
            remember_broken_copied(file);
        }
        runtime::write_file_atomically(file, text, ".brivano_settings-");
    } catch (const fs::filesystem_error& failure) {
        throw failure_error(failure, file);
    }
    remember_our_save(file);
    return result;
}

SettingsSave save_settings(const Json& document) { return save_settings(document, paths().SETTINGS_PATH); }

}  // namespace brivano::core
