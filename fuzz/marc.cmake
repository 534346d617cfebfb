vexara_add_fuzz(fuzz_marc SOURCES ${CMAKE_CURRENT_LIST_DIR}/MarcFuzz.cpp LIBS map datakit)
vexara_add_fuzz(fuzz_map_collision SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapCollisionFuzz.cpp LIBS map datakit)
