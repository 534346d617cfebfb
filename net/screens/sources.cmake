# net/screens: the room settings screens over the online facade: the
# settings screen base with its description panel, the slot-count and
# switch dialogs, the room request part and the create-room screen; the
# lobby with its room list and search screens; the fixed-phrase selection screen;
# the room screen with its member windows, mission panels and chat log.
target_sources(net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_SettingBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_MaxPlayerDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_SwitchDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnline_RoomCreate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_CreateRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomPhraseText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_RoomList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_Search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineLobby_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_RoomSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiRoomPhrase_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_MemberList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_UserDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_MissionDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiOnlineRoom_ChatWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiChat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiChat_ShortCut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiChat_WatchDog.cpp
)
