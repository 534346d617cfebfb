# The front-end screens around a mission: the load and save screens with
# their indicator, the save-data dialog's stand-in, the save-slot list and
# the mission result screen, the loading screen with its tips and the
# pause menus; the logo movie, the title with its press-start line and the
# mode select; the versus setup menu with its map, weather and radar
# screens.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScreenMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSaveDataDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSaveLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSlotSelect_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiMissionResult_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiPause.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiLogoMovie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiTitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiModeSelect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiInvitation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersusCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiVersus_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiVersus_Select.cpp
)
