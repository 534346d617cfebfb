vexara_add_test(test_platform_soundkit PREFIX platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundKitTest.cpp
  LIBS platform datakit)
