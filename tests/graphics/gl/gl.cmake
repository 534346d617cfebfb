vexara_add_test(test_graphics_gl PREFIX graphics TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlBackendTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GlWindowDisplayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeviceWindowDisplayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScreenModeTest.cpp
  LIBS graphics platform datakit)
vexara_add_test(test_graphics_gl_storage PREFIX graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlStorageSlotTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeviceGpuIdleTest.cpp
  LIBS graphics platform)
