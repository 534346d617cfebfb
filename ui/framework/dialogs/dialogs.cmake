# The common dialogs and the scripts' screen service of the UI layer.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommonDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_Message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_ErrorMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_ProcessWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiScreenService.cpp
)
