vexara_add_test(test_graphics_font PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GlyphCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontGlTest.cpp
  LIBS graphics)
