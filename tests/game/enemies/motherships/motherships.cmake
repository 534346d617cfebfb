# The sample data's mothership 301 in the nests' headless scene (the nests'
# binary: the same fixture, one link less).
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoMother301Test.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/UfoMother301PartsTest.cpp)
  target_link_libraries(test_game_nests PRIVATE sampledata)
endif()
# The sample data's mothership 401 and its panels, in the same binary.
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoMother401Test.cpp)
endif()
# Mothership 401's weak panel and cannons, in the same binary.
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoMother401CannonsTest.cpp)
endif()
# Mothership 401's battery panels and gun batteries, in the same binary.
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoMother401BatteryTest.cpp)
endif()
# The mothership 401's generator event between two in-process game sessions.
if(TARGET sampledata AND TARGET test_game_nests)
  target_link_libraries(test_game_nests PRIVATE net)
endif()
