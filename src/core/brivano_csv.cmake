# The Brivano-CSV export with its metadata file.
list(APPEND BRIVANO_CORE_SOURCES brivano_csv.cpp)
