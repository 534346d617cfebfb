vexara_add_test(test_platform_filekit PREFIX platform TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FileKitTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoosePathTest.cpp
  LIBS platform datakit)
