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
# The transport ships and the delivery container, in the nests' binary (the
# same headless scene with a physics world and the sample data's files).
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TransporterTest.cpp)
  target_link_libraries(test_game_nests PRIVATE sampledata)
endif()
