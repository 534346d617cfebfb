vexara_add_test(test_platform_pad PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PadTest.cpp
  LIBS platform)
