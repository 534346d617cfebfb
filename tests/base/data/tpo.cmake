vexara_add_test(test_base_tpo PREFIX base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ByteOrderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Crc32Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TpoTest.cpp
  LIBS base datakit)
