vexara_add_fuzz(fuzz_batch SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchFuzz.cpp LIBS devtools)
