vexara_add_fuzz(fuzz_cpk_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/cpk/CpkArchiveFuzz.cpp LIBS base)
