# The sample data's transforming robot in the insects' headless scene (the
# insects' binary: the same fixture, one link less).
if(TARGET sampledata AND TARGET test_game_insects)
  target_sources(test_game_insects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoRoboTest.cpp)
endif()
