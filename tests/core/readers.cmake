# Source readers: delimited text, XLSX, ODS, SQLite and the dispatch.
list(APPEND BRIVANO_CORE_TEST_SOURCES
  readers/test_csv_reader.cpp
  readers/test_xlsx_reader.cpp
  readers/test_ods_reader.cpp
  readers/test_sqlite_reader.cpp
  readers/test_load_source.cpp
  readers/test_reader_limits.cpp)
# The reader tests write damaged archives and databases of their own; the test program is defined
# after this list is read, so the link is added once this folder is done.
cmake_language(DEFER CALL target_link_libraries tests_core PRIVATE PkgConfig::LIBZIP PkgConfig::SQLITE3)
