vexara_add_fuzz(fuzz_bvm SOURCES ${CMAKE_CURRENT_LIST_DIR}/BvmFuzz.cpp LIBS script datakit)
