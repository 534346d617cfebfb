vexara_add_fuzz(fuzz_shfb SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShfbFuzz.cpp LIBS map datakit)
