# Settings value and records, font settings, and the text, number and period rules they use.
list(APPEND BRIVANO_WORKBENCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/period_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/duration_text.cpp
)
