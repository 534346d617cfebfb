vexara_add_test(test_map_rendering PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ShfRenderTest.cpp
  LIBS map datakit)
