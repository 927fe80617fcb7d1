# The German texts of the data core and the formatter of system failures.
list(APPEND BRIVANO_CORE_SOURCES messages.cpp)
