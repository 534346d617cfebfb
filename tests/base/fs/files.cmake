vexara_add_test(test_base_files PREFIX base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CmplTest.cpp
  LIBS base datakit)
