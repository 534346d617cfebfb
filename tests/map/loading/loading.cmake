vexara_add_test(test_map_loading PREFIX map TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MapCommandQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapEntityBatchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapMgrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapPlacementTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapEnvironmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapEnvironmentApplyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapRenderObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrassKindTest.cpp
  LIBS map datakit)
