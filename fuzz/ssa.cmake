vexara_add_fuzz(fuzz_ssa SOURCES ${CMAKE_CURRENT_LIST_DIR}/SsaArchiveFuzz.cpp LIBS base)
