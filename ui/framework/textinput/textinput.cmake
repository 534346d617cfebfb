target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TextInputManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextInputField.cpp
)
