target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudDrawText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaggedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlDescription.cpp
)
