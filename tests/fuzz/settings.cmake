# The settings file: the JSON reader, the file reader and the `ui` record reader on arbitrary bytes.
brivano_fuzz(NAME fuzz_settings_json SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings_json.cpp LIBS brivano_workbench
             SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/settings_json)
