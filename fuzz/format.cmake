vexara_add_fuzz(fuzz_utf8 SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utf8Fuzz.cpp LIBS base)
