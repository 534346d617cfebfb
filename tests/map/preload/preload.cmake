vexara_add_test(test_map_preload PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PreloadShfTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreloadModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreloadStructureTest.cpp
  LIBS map datakit)
