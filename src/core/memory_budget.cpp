/*
 * Works out how much memory the process may use and keeps a running total of charged bytes against
 * a limit. The default constructor takes half of that figure. Every charge is tested before it is
 * added, so a refused one throws and leaves the total as it was.
 */
#include "core/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

#include "core/error.h"

namespace brivano::core {

namespace {

// A cgroup limit file holds a number or "max"; anything else (or no file) is no limit.
size_t read_limit_file(const char* path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return SIZE_MAX;
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return SIZE_MAX;
    return value > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(value);
}

}  // namespace

MemoryBudget::MemoryBudget() {
    // The limits do not change while the program runs; small reads should not re-read them.
    static const size_t usable = usable_memory();
    limit_ = usable / 2;
}

size_t MemoryBudget::usable_memory() {
    size_t limit = SIZE_MAX;
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0) limit = static_cast<size_t>(pages) * static_cast<size_t>(page_size);
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        limit = std::min(limit, static_cast<size_t>(as.rlim_cur));
    limit = std::min(limit, read_limit_file("/sys/fs/cgroup/memory.max"));
    limit = std::min(limit, read_limit_file("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
    // Reached only when no source gave a figure; the default budget is then 4 GiB.
    if (limit == SIZE_MAX) limit = size_t{8} << 30;
    return limit;
}

void MemoryBudget::charge(size_t bytes, std::string_view what) {
    // Subtracting from the limit avoids a sum that could wrap, and the first test keeps the
    // subtraction from going below zero. With limit 100 and 70 used, 30 bytes pass, but 31 fail
    // because 70 > 69.
    if (bytes > limit_ || used_ > limit_ - bytes) {
        std::string message = "Die Datei ist zu groß für den verfügbaren Arbeitsspeicher";
        if (!what.empty()) message += " (" + std::string(what) + ")";
        message += ": Sie würde mehr als " + std::to_string(limit_ / (1024 * 1024)) + " MB belegen.";
        throw Error(message, ErrorKind::TooLarge);
    }
    used_ += bytes;
}

void MemoryBudget::charge_items(uint64_t count, size_t each, std::string_view what) {
    // SIZE_MAX exceeds any smaller limit, so this call throws before the wrapped product below is
    // charged.
    if (each != 0 && count > SIZE_MAX / each) charge(SIZE_MAX, what);
    charge(static_cast<size_t>(count * each), what);
}

}  // namespace brivano::core
