vexara_add_test(test_graphics_render PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ContextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShadowedConstantBufferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectDescriptionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MaterialTest.cpp
  LIBS graphics datakit)
