find_package(SDL2 REQUIRED)
find_package(X11 REQUIRED)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayWatch.cpp
)
target_link_libraries(platform PUBLIC SDL2::SDL2 PRIVATE X11::X11)
