vexara_add_test(test_platform_gpu PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NullGpuTest.cpp
  LIBS platform)
