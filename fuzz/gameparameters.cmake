# The sample objects' files are this target's seeds and the files its
# parameter files name: it needs the sample-data builder's library.
if(TARGET sampledata)
  vexara_add_fuzz(fuzz_game_parameters SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameParametersFuzz.cpp LIBS game sampledata)
endif()
