# Snapshot records, snapshot building, aggregation and running totals.
list(APPEND BRIVANO_CORE_SOURCES snapshot_data.cpp snapshots.cpp)
