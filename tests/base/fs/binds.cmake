vexara_add_test(test_base_binds PREFIX base TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FileSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CriFsIoImplemntTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameFileSystemTest.cpp
  LIBS base datakit)
