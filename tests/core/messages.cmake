# The German texts and the formatter of system failures.
list(APPEND BRIVANO_CORE_TEST_SOURCES test_messages.cpp)
