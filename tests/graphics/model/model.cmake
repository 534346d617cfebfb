vexara_add_test(test_graphics_model PREFIX graphics
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModelResourceTest.cpp
  LIBS graphics datakit)
