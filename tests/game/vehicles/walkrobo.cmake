# The sample data's robots and helicopters online, wrecked and sunk, and the sample tank's AI, in the nests' headless scene
# (the nests' binary: the same fixture, one link less).
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WalkRoboNetworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FortressRoboTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HeliSceneTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TankSceneTest.cpp)
  target_link_libraries(test_game_nests PRIVATE sampledata)
endif()
