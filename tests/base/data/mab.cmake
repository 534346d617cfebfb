vexara_add_test(test_base_mab PREFIX base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimationBundleTest.cpp
  LIBS base datakit)
