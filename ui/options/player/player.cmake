# The player options panels: the pad panel ("ui_option"), which hands the
# first player on keyboard and mouse to the keyboard panel
# ("ui_option_keyboard"), the layout and value rules every option screen
# shares, their rows over the game data, and how the headquarters menu, the
# pause menus and the console open them.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../OptionRowModels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_Option.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionForKeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerOptionScreens.cpp
)
