vexara_add_fuzz(fuzz_mapb SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapbFuzz.cpp LIBS map datakit)
