vexara_add_test(test_flow_save PREFIX flow TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GenericJobQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveDataTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemSettingsTest.cpp
  LIBS flow)
