vexara_add_test(test_platform_glyph PREFIX platform
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GlyphTest.cpp
  LIBS platform)
