# Source readers: delimited text, XLSX, ODS and SQLite into a DataSource.
list(APPEND BRIVANO_CORE_SOURCES
  readers/text_util.cpp
  readers/file_io.cpp
  readers/table_builder.cpp
  readers/dialect.cpp
  readers/csv_reader.cpp
  readers/csv_rows.cpp
  readers/xml_stream.cpp
  readers/zip_archive.cpp
  readers/xlsx_reader.cpp
  readers/ods_reader.cpp
  readers/dataset_score.cpp
  readers/sqlite_reader.cpp
  readers/load_source.cpp)
