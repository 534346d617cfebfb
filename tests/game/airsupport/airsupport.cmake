# The transport ships and the delivery container, in the nests' binary (the
# same headless scene with a physics world and the sample data's files).
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TransporterTest.cpp)
  target_link_libraries(test_game_nests PRIVATE sampledata)
endif()
