vexara_add_test(test_graphics_gl PREFIX graphics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlBackendTest.cpp
  LIBS graphics platform datakit)
