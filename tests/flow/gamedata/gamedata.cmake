vexara_add_test(test_flow_gamedata PREFIX flow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GameDataMgrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameDataCommandsTest.cpp
  LIBS flow devtools sampledata datakit)
