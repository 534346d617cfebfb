# The system options: the menu of graphics switches, the display settings
# with their screen-mode confirmation, the language settings with the
# language change, and how the headquarters menu and the console open them.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_SystemOptionList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionExtra.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionWindowMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_OptionLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemOptionScreens.cpp
)
