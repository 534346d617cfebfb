vexara_add_test(test_game_sync PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WalkCharacterSyncControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HumanCharacterSyncControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HitSyncBufferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HitPushTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoveStateSyncTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RotationSmootherTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectKeysTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NonFiniteStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlightSteeringTest.cpp
  LIBS game datakit)
