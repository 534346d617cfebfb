vexara_add_test(test_base_ssa PREFIX base
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SsaArchiveTest.cpp
  LIBS base datakit)
