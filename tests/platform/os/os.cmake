vexara_add_test(test_platform_os PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OsTest.cpp
  LIBS platform)
