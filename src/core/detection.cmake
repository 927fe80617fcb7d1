# Field detection and ranked suggestions.
list(APPEND BRIVANO_CORE_SOURCES detection.cpp)
