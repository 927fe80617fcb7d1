# The delimited-text tokenizer with its dialect detection, and the workbook XML handlers.
brivano_fuzz(NAME fuzz_csv_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_csv_reader.cpp LIBS brivano_core
             SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/csv)
brivano_fuzz(NAME fuzz_xlsx_xml SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_xlsx_xml.cpp LIBS brivano_core
             SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/xlsx_xml)
brivano_fuzz(NAME fuzz_ods_xml SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_ods_xml.cpp LIBS brivano_core
             SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/ods_xml)
