# Normalisation, field detection, snapshots and the Brivano-CSV export.
list(APPEND BRIVANO_CORE_TEST_SOURCES
  test_text_rules.cpp test_normalize.cpp test_detection.cpp test_snapshots.cpp test_text_cache.cpp test_brivano_csv.cpp)
