vexara_add_fuzz(fuzz_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieFuzz.cpp LIBS platform)
