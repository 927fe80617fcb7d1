# Field detection on wide tables: the bounded ranking against the walk over every triple
# (bench_detection.sh).
brivano_benchmark(bench_detection SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_detection.cpp LIBS brivano_core)
