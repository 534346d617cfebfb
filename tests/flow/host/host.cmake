vexara_add_test(test_flow_host PREFIX flow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MainScriptTest.cpp
  LIBS flow script datakit)
