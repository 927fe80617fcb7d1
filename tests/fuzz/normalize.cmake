# Fuzz targets of the normalisation rules (numbers, periods, labels).
foreach(target to_number normalize_period normalize_label)
  brivano_fuzz(NAME fuzz_${target} SOURCE fuzz_${target}.cpp LIBS brivano_core
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${target})
endforeach()
