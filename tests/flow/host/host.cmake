vexara_add_test(test_flow_host PREFIX flow TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MainScriptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MissionBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScreenBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveLoadBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OnlineBindingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveFilesLinkTest.cpp
  LIBS flow script sampledata datakit)
