vexara_add_fuzz(fuzz_mtab SOURCES ${CMAKE_CURRENT_LIST_DIR}/MtabFuzz.cpp LIBS graphics datakit)
