vexara_add_fuzz(fuzz_rmpa SOURCES ${CMAKE_CURRENT_LIST_DIR}/RmpaFuzz.cpp LIBS script datakit)
