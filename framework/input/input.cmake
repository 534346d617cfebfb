target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KeyTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControllerSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControllerManager.cpp
)
