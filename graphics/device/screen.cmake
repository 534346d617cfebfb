target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScreenMode.cpp
)
