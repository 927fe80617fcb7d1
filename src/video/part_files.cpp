/*
 * Handles video files while they are being written: they get a hidden name that carries the
 * process id, and move to their final name only on publishing. The name builder and the name
 * parser must agree on one pattern, because the clean-up uses the parsed id to tell leftovers of
 * dead processes from files still in use. The owning object deletes its file on destruction unless
 * publishing has cleared its path.
 */
#include "video/part_files.h"

#include "core/error.h"
#include "video/plain/video_format.h"
#include "video/plain/video_messages.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

namespace brivano::video {

namespace fs = std::filesystem;

// Process id and counter keep names apart between processes and between threads: "/v/film.mp4" in
// process 4711 first gives "/v/.film.4711-1.part.mp4". Staying in the output's folder lets the
// final step be a plain rename.
fs::path partial_video_path(const fs::path& output) {
    static std::atomic<unsigned long> made{0};
    return output.parent_path() / ("." + output.stem().string() + "." + std::to_string(::getpid()) + "-" +
                                   std::to_string(++made) + ".part" + output.extension().string());
}

std::optional<long> partial_video_owner(std::string_view name) {
    // ".{stem}.{pid}-{n}.part{extension}"
    if (name.empty() || name.front() != '.') return std::nullopt;
    const std::size_t part = name.rfind(".part");
    if (part == std::string_view::npos || part == 0) return std::nullopt;
    const std::string_view head = name.substr(0, part);
    // Searching from the back allows dots in the stem: ".a.b.4711-1.part.mp4" still leaves
    // "4711-1" as the id.
    const std::size_t dot = head.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view id = head.substr(dot + 1);
    const std::size_t dash = id.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size()) return std::nullopt;
    long pid = 0, counter = 0;
    auto [pid_end, pid_error] = std::from_chars(id.data(), id.data() + dash, pid);
    auto [n_end, n_error] = std::from_chars(id.data() + dash + 1, id.data() + id.size(), counter);
    // Both numbers must fill their part completely, so "47x-1" is refused. A pid of 0 must not get
    // through either, since kill would take it as the caller's whole process group.
    if (pid_error != std::errc() || pid_end != id.data() + dash || n_error != std::errc() ||
        n_end != id.data() + id.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

void remove_orphaned_part_files(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::optional<long> owner = partial_video_owner(it->path().filename().string());
        // This process may still be writing its own part files.
        if (!owner || *owner == static_cast<long>(::getpid())) continue;
        // Signal 0 only asks whether the process is there; EPERM means it is, under another user.
        if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno == EPERM) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

bool looks_like_mp4(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    // An MP4 file starts with a four-byte box size followed by the box type; a file shorter than
    // eight bytes fails the read.
    if (!file.read(head, sizeof head)) return false;
    return std::string_view(head + 4, 4) == "ftyp";
}

PartialFile::PartialFile(fs::path path) : path_(std::move(path)) {
    std::error_code ignored;
    fs::remove(path_, ignored);
}

PartialFile::~PartialFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
}

fs::path PartialFile::publish(const fs::path& output) {
    fs::path target = output;
    for (int attempt = 0; attempt < 1000; ++attempt) {
#ifdef RENAME_NOREPLACE
        // Checks and renames in one step, so a file that appears at the target meanwhile is not
        // overwritten.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            path_.clear();
            return target;
        }
        // EINVAL and ENOSYS mean that the flag or the call is not supported, which leads to the
        // plain rename below. Other errors except EEXIST end the attempts.
        if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) break;
        if (errno == EEXIST) {
            target = unused_video_path(output.parent_path(), output.filename().string());
            continue;
        }
#endif
        std::error_code error;
        if (fs::exists(target, error)) {
            target = unused_video_path(output.parent_path(), output.filename().string());
            continue;
        }
        fs::rename(path_, target, error);
        if (error) break;
        // An empty path tells the destructor that nothing is left to delete; when publishing
        // throws, the path stays set and the file is removed.
        path_.clear();
        return target;
    }
    throw core::Error(core::ErrorKind::Io, messages::not_published(target.string()));
}

}  // namespace brivano::video
