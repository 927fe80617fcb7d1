#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brivano::core {

// The memory one read may take: everything it allocates (header width, shared strings, cell texts,
// unpacked bytes, padded cells, nesting) is charged before it is allocated, so a small hostile
// file ends in a German message within seconds instead of in an allocation failure.
class MemoryBudget {
public:
    // The default limit is half of what the process may really use: the smallest of physical
    // memory, RLIMIT_AS and the cgroup's memory limit.
    MemoryBudget();
    explicit MemoryBudget(size_t limit_bytes) : limit_(limit_bytes) {}

    // Throws Error(ErrorKind::TooLarge) naming `what` when `bytes` more would pass the limit.
    void charge(size_t bytes, std::string_view what = {});
    // The same for `count` items of `each` bytes (a product too large for size_t never fits).
    void charge_items(uint64_t count, size_t each, std::string_view what = {});
    void release(size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }
    size_t used() const { return used_; }
    size_t limit() const { return limit_; }

    // The smallest of physical memory, RLIMIT_AS and the cgroup v2/v1 memory limit, in bytes.
    static size_t usable_memory();

private:
    size_t limit_;
    size_t used_ = 0;
};

}  // namespace brivano::core
