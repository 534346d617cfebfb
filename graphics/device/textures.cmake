target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RingTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdsLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceCaches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SamplerState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexDecl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureResourceKind.cpp
)
