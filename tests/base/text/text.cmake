vexara_add_test(test_base_text PREFIX base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormatTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StringUtilTest.cpp
  LIBS base)
