vexara_add_test(test_base_serial PREFIX base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerialStreamTest.cpp
  LIBS base)
