target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RenderState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShadowedConstantBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Material.cpp
)
