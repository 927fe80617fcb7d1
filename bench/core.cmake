# Data core: snapshot building, field detection and the normalisation calls (bench_core.sh).
brivano_benchmark(bench_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_core.cpp LIBS brivano_core)
