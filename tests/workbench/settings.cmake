list(APPEND BRIVANO_WORKBENCH_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/test_text_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_period_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_settings_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_settings_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_settings_reading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_settings_golden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_duration_text.cpp
)
