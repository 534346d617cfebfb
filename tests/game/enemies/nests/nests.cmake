vexara_add_test(test_game_nests PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AntHillTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BigNestTest.cpp
  LIBS game datakit)
