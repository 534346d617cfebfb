vexara_add_test(test_framework_app PREFIX framework
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FrameTimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SigninManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationTest.cpp
  LIBS framework)
