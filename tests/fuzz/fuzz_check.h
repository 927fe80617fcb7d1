#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

// A failed property ends the fuzz run at once with the reason, as libFuzzer expects.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace brivano::fuzz {

// Every rule here is linear in its input; a call that takes seconds on a fuzz-sized input means a
// runaway loop, which would otherwise only show as a hanging test.
class HangGuard {
public:
    ~HangGuard() {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        FUZZ_CHECK(elapsed < std::chrono::seconds(5));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace brivano::fuzz
