# Source readers: load_source on big generated files; bench_readers.sh compares with Python tools.
brivano_benchmark(bench_readers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_readers.cpp LIBS brivano_core)
