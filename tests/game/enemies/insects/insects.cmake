vexara_add_test(test_game_insects PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InsectBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GiantAntTest.cpp
  LIBS game datakit)
