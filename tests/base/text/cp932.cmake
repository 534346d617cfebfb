vexara_add_test(test_base_cp932 PREFIX base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CharGroupsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextConvertTest.cpp
  LIBS base)
