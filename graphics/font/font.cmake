target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GlyphCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
)
