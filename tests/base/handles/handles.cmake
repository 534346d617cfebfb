vexara_add_test(test_base_handles PREFIX base TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmartPtrTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BufferTest.cpp
  LIBS base)
