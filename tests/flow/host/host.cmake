vexara_add_test(test_flow_host PREFIX flow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MainScriptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MissionBindingsTest.cpp
  LIBS flow script sampledata datakit)
