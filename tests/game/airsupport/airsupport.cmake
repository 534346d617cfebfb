# The air strikes: the bombing plane, the scripted strikes, the seed rule;
# the cave wall on the sample's own files.
vexara_add_test(test_game_airsupport PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AirStrikeTest.cpp
  LIBS game datakit)
if(TARGET sampledata)
  target_sources(test_game_airsupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CaveWallTest.cpp)
  target_link_libraries(test_game_airsupport PRIVATE sampledata)
endif()
