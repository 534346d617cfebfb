vexara_add_test(test_platform_window PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
  LIBS platform)
