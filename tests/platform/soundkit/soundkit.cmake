vexara_add_test(test_platform_soundkit PREFIX platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundKitTest.cpp
  LIBS platform datakit)
