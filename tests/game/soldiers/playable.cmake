# The playable soldiers: the sample soldiers and rifle through the real
# loaders, the spot marker and the lamps.
if(TARGET sampledata)
  vexara_add_test(test_game_playable PREFIX game
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/SoldierSampleDataTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SpotMarkerTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DodgeRollTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DodgeEventTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/NetworkPlayTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PlayerCommandsTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/WalkAimFireScenarioTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/RollContactDamageTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SoldierAiTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/HeavyArmorTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PaleWingTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SessionPairTest.cpp
    LIBS devtools net game datakit sampledata)
endif()
