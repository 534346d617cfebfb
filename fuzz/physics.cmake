vexara_add_fuzz(fuzz_collision_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollisionFileFuzz.cpp LIBS platform datakit)
