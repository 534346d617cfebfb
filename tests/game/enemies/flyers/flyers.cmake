# The flying enemies, in the insects' binary (the same headless scene and
# the sample data's files). One line a kind.
if(TARGET sampledata AND TARGET test_game_insects)
  target_sources(test_game_insects PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/UfoSmall301Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UfoSmall401Test.cpp
  )
endif()
# The carriers in the nests' binary (the motherships' fixture: the same
# headless scene with the sample data's files).
if(TARGET sampledata AND TARGET test_game_nests)
  target_sources(test_game_nests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UfoCarrierTest.cpp)
  target_link_libraries(test_game_nests PRIVATE sampledata)
endif()
