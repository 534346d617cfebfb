vexara_add_fuzz(fuzz_tpo SOURCES ${CMAKE_CURRENT_LIST_DIR}/TpoFuzz.cpp LIBS base)
