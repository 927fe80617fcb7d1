# The SQLite reader on databases made from SQL scripts, and field detection against the full ranking.
brivano_fuzz(NAME fuzz_sqlite_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_sqlite_reader.cpp
             LIBS brivano_core PkgConfig::SQLITE3 SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/sqlite_sql RUNS 600)
brivano_fuzz(NAME fuzz_detection SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_detection.cpp LIBS brivano_core
             SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/detection)
