# With the sample-data builder the sample logo movie is the first corpus entry.
if(TARGET sampledata)
  vexara_add_fuzz(fuzz_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieFuzz.cpp LIBS platform sampledata_movie
                  DEFINES VEXARA_FUZZ_SAMPLEDATA=1)
else()
  vexara_add_fuzz(fuzz_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieFuzz.cpp LIBS platform)
endif()
