vexara_add_test(test_platform_store PREFIX platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreTest.cpp
  LIBS platform)
