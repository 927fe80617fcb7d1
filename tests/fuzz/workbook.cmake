# A whole small workbook: the first sheet found through the workbook's sheet list and relationships.
brivano_fuzz(NAME fuzz_xlsx_workbook SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_xlsx_workbook.cpp
             LIBS brivano_core PkgConfig::LIBZIP SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/xlsx_workbook RUNS 4000)
