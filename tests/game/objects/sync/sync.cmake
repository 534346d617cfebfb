vexara_add_test(test_game_sync PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WalkCharacterSyncControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HitSyncBufferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoveStateSyncTest.cpp
  LIBS game)
