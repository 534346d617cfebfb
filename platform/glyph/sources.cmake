find_package(Freetype REQUIRED)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Glyph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontFinder.cpp
)
target_link_libraries(platform PUBLIC Freetype::Freetype)
