vexara_add_test(test_platform_occlusion PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OcclusionTest.cpp
  LIBS platform)
