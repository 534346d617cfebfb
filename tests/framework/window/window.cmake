vexara_add_test(test_framework_window PREFIX framework TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowThreadTest.cpp
  LIBS framework)
