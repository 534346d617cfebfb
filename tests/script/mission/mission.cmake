vexara_add_test(test_script_mission PREFIX script TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RmpaManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraPathTest.cpp
  LIBS script datakit)
