vexara_add_test(test_flow_store PREFIX flow TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AchievementUtilityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AddonManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoreInvitationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoreSystemServiceTest.cpp
  LIBS flow datakit)
