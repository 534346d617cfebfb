vexara_add_test(test_base_resource PREFIX base TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ResourceManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TpoDependencyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResourceFromArchiveTest.cpp
  LIBS base datakit)
