vexara_add_test(test_graphics_textures PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DdsLoaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextureFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SamplerVertexDeclTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShaderTest.cpp
  LIBS graphics datakit)
