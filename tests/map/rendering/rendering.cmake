vexara_add_test(test_map_rendering PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ShfRenderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapModelRendererTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapRendererTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapPostPassGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapDrawUtilityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapUmbraBlockMgrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapCableMgrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrassScatterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LeafRendererTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LeafRendererGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreeRenderersTest.cpp
  LIBS map datakit)
