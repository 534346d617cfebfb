vexara_add_test(test_game_people PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PeopleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PeopleGeneratorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EscapeRouteExplorerTest.cpp
  LIBS flow game datakit)
