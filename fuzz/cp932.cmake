vexara_add_fuzz(fuzz_cp932 SOURCES ${CMAKE_CURRENT_LIST_DIR}/Cp932Fuzz.cpp LIBS base)
