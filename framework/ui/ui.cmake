target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScreenService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiScreenFactories.cpp
)
