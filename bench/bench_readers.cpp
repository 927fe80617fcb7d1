// Loads one file through load_source and prints how long it took, so that a script can run it
// next to reference tools (and under /usr/bin/time for the peak memory).
// Usage: bench_readers <file> [repeats]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/readers/load_source.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [repeats]\n", argv[0]);
        return 2;
    }
    int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    double best = 1e300;
    size_t rows = 0, fields = 0;
    try {
        for (int i = 0; i < repeats; ++i) {
            auto start = std::chrono::steady_clock::now();
            brivano::core::DataSource source = brivano::core::load_source({.path = argv[1]});
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, seconds);
            rows = source.row_count();
            fields = source.fields().size();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    std::printf("rows=%zu fields=%zu seconds=%.4f\n", rows, fields, best);
    return 0;
}
