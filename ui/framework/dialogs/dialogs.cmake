# The common dialogs, the soft keyboard and the scripts' screen service of
# the UI layer.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommonDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_Message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_ErrorMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_ProcessWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_Softkeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_MissionFailed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiExit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommonDialog_Platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiScreenService.cpp
)
