vexara_add_fuzz(fuzz_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieFuzz.cpp LIBS platform)
# With the sample-data builder the sample logo movie is the first corpus entry.
if(TARGET sampledata)
  target_link_libraries(fuzz_movie PRIVATE sampledata_movie)
  target_compile_definitions(fuzz_movie PRIVATE VEXARA_FUZZ_SAMPLEDATA=1)
endif()
