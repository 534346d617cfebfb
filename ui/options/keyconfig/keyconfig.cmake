# The key configuration: the key groups and the rules that capture and
# assign keys, the key capture dialog, the screen every key-configuration
# screen is made of and the keyboard player's base-key screen.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_KeyConfigScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_KeyConfigDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionKeyConfigForKeyboard.cpp
)
