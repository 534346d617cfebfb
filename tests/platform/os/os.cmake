vexara_add_test(test_platform_os PREFIX platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OsTest.cpp
  LIBS platform)
