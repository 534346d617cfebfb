vexara_add_test(test_graphics_device PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommandRingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceScreenTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BufferTest.cpp
  LIBS graphics)
