vexara_add_test(test_base_files PREFIX base TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CmplTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IoPathConverterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IoBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileBufferCacheTest.cpp
  LIBS base datakit)
