# The key configuration: the key groups and the rules that capture and
# assign keys, the key capture dialog, the screen every key-configuration
# screen is made of, the keyboard player's base-key, class and vehicle
# screens, the pad players' screens and their factory rows.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_KeyConfigScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_KeyConfigDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionKeyConfigForKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionKeyConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionClassKeyConfigForKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionVehicleKeyConfigForKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyConfigScreens.cpp
)
