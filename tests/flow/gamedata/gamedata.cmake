vexara_add_test(test_flow_gamedata PREFIX flow TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AchievementTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameDataMgrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameDataCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameDataRecordsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameDataEquipmentTest.cpp
  LIBS flow devtools sampledata datakit)
