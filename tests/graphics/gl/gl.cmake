vexara_add_test(test_graphics_gl PREFIX graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlBackendTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GlWindowDisplayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeviceWindowDisplayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScreenModeTest.cpp
  LIBS graphics platform datakit)
