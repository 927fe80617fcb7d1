#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace brivano::core {

// Asks the system to back a large, freshly allocated and not yet touched buffer with huge pages,
// which saves most of the page faults of filling it (the table of a 100 MB file touches some
// 50 000 small pages). Only a hint: where it is not supported nothing changes.
inline void advise_huge_pages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
    if (bytes < 4 * HUGE_PAGE) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace brivano::core
