#include "runtime/atomic_file.h"

#include "runtime/identity.h"
#include "runtime/messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace brivano::runtime {

namespace fs = std::filesystem;

std::string random_hex32() {
    std::string text = make_uuid4();
    std::string hex;
    hex.reserve(32);
    for (char c : text)
        if (c != '-') hex.push_back(c);
    return hex;
}

namespace {

// Taken while the program loads, before any writer runs: temporaries older than this cannot
// belong to a write of ours.
const timespec PROCESS_START = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

[[noreturn]] void fail(const char* what, const fs::path& shown, int err) {
    throw fs::filesystem_error(what, shown, std::error_code(err, std::generic_category()));
}

constexpr const char* WRITE_FAILED = "Datei kann nicht geschrieben werden";
constexpr const char* REPLACE_FAILED = "Datei kann nicht ersetzt werden";

// Follows symbolic links to the file that really holds the content, so that renaming over it keeps
// the link in place. A dangling link gives the path it points to; that file is then created.
fs::path final_target(const fs::path& target) {
    fs::path current = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        fs::path link = fs::read_symlink(current, ec);
        if (ec) fail(WRITE_FAILED, target, ec.value());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    fail(WRITE_FAILED, target, ELOOP);
}

fs::path folder_of(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

fs::path temp_name(const fs::path& folder, std::string_view prefix) {
    return folder / (std::string(prefix) + std::to_string(::getpid()) + "-" + random_hex32() + ".tmp");
}

// Writes and syncs one temporary file with the permission bits the target has now. Returns 0, or
// the error number after the temporary file has been removed again.
int write_temp(const fs::path& temp, std::string_view bytes, const fs::path& final) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int err = 0;
    struct stat existing {};
    if (::stat(final.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        err = errno;
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (!err && left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    // The handle is closed whatever happened before; a failed close can report a delayed write error.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) ::unlink(temp.c_str());
    return err;
}

// Keeps the current content of `final` under a temporary name, so a group whose later rename fails
// can put it back. A hard link costs nothing; a copy serves where links are not allowed.
std::optional<fs::path> keep_old_content(const fs::path& final, std::string_view prefix, const fs::path& shown) {
    struct stat st {};
    if (::lstat(final.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    fs::path backup = temp_name(folder_of(final), prefix);
    if (::link(final.c_str(), backup.c_str()) == 0) return backup;
    std::error_code ec;
    if (fs::copy_file(final, backup, fs::copy_options::none, ec)) return backup;
    std::error_code ignored;
    fs::remove(backup, ignored);
    fail(WRITE_FAILED, shown, ec.value());
}

void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename is done, only its durability is at stake
    ::close(fd);
}

void clean_folder_once(const fs::path& folder) {
    static std::mutex guard;
    static std::set<std::string> cleaned;
    std::error_code ec;
    fs::path key = fs::absolute(folder, ec);
    if (ec) key = folder;
    {
        std::lock_guard lock(guard);
        if (!cleaned.insert(key.lexically_normal().string()).second) return;
    }
    remove_stale_temp_files(folder);
}

bool older_than_process(const struct stat& st) {
    if (st.st_mtim.tv_sec != PROCESS_START.tv_sec) return st.st_mtim.tv_sec < PROCESS_START.tv_sec;
    return st.st_mtim.tv_nsec < PROCESS_START.tv_nsec;
}

bool process_alive(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid())) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

struct Pending {
    fs::path shown;  // the target as the caller named it, for messages
    fs::path final;  // the file actually replaced
    fs::path temp;
    std::optional<fs::path> backup;
};

}  // namespace

std::optional<long> own_temp_file_pid(std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= suffix.size() + 33 || name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
    std::string_view core = name.substr(0, name.size() - suffix.size());
    std::string_view hex = core.substr(core.size() - 32);
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    core.remove_suffix(32);
    if (core.back() != '-') return std::nullopt;
    core.remove_suffix(1);
    size_t digits_start = core.find_last_not_of("0123456789");
    if (digits_start == std::string_view::npos || digits_start + 1 == core.size()) return std::nullopt;
    std::string_view prefix = core.substr(0, digits_start + 1);
    std::string_view digits = core.substr(digits_start + 1);
    if (prefix.back() != '-') return std::nullopt;
    if (prefix.rfind(".brivano", 0) != 0 && prefix != ".installation-id-") return std::nullopt;
    long pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return pid;
}

void remove_stale_temp_files(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        auto pid = own_temp_file_pid(file.filename().string());
        if (!pid) continue;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!older_than_process(st) || process_alive(*pid)) continue;
        ::unlink(file.c_str());
    }
}

void replace_files_atomically(std::span<const FileReplacement> files, std::string_view temp_prefix) {
    std::vector<Pending> pending;
    pending.reserve(files.size());
    auto discard = [&](size_t from) {
        for (size_t i = from; i < pending.size(); ++i) {
            if (!pending[i].temp.empty()) ::unlink(pending[i].temp.c_str());
            if (pending[i].backup) ::unlink(pending[i].backup->c_str());
        }
    };

    // 1. Every new content into its temporary file; nothing is replaced yet.
    try {
        for (const FileReplacement& file : files) {
            Pending p{file.target, final_target(file.target), {}, {}};
            // Renaming over a device or a pipe would replace the node itself: only a regular file
            // (or none yet) is a target.
            struct stat existing {};
            if (::stat(p.final.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
                fail(WRITE_FAILED, p.shown, S_ISDIR(existing.st_mode) ? EISDIR : NOT_A_REGULAR_FILE);
            fs::path folder = folder_of(p.final);
            clean_folder_once(folder);
            fs::path temp = temp_name(folder, temp_prefix);
            if (int err = write_temp(temp, file.bytes, p.final)) fail(WRITE_FAILED, p.shown, err);
            p.temp = std::move(temp);
            pending.push_back(std::move(p));
        }
        // 2. A group needs the old contents to undo a partial replacement; a single file does not.
        if (pending.size() > 1)
            for (Pending& p : pending) p.backup = keep_old_content(p.final, temp_prefix, p.shown);
    } catch (...) {
        discard(0);
        throw;
    }

    // 3. The renames; a failure puts back what was replaced before it.
    for (size_t k = 0; k < pending.size(); ++k) {
        if (::rename(pending[k].temp.c_str(), pending[k].final.c_str()) == 0) {
            pending[k].temp.clear();
            continue;
        }
        int err = errno;
        for (size_t j = k; j-- > 0;) {
            Pending& done = pending[j];
            if (done.backup && ::rename(done.backup->c_str(), done.final.c_str()) == 0)
                done.backup.reset();
            else if (!done.backup)
                ::unlink(done.final.c_str());
        }
        discard(0);
        fail(REPLACE_FAILED, pending[k].shown, err);
    }
    for (Pending& p : pending)
        if (p.backup) ::unlink(p.backup->c_str());
    std::set<std::string> folders;
    for (const Pending& p : pending)
        if (folders.insert(folder_of(p.final).string()).second) sync_folder(folder_of(p.final));
}

void write_file_atomically(const fs::path& target, std::string_view bytes, std::string_view temp_prefix) {
    const FileReplacement one{target, bytes};
    replace_files_atomically(std::span(&one, 1), temp_prefix);
}

}  // namespace brivano::runtime
