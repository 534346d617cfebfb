vexara_add_test(test_script_mission PREFIX script TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RmpaManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraPathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MissionScriptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventFactorTest.cpp
  LIBS flow game script datakit)
