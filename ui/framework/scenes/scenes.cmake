# Menu background scenes, the mission-end jingles, the rotating model view
# and the headquarters model root; the screens' message pump and the room
# list's content lookup.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UiBG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ui3DModelView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_ModelRoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuSceneFactories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../MessagePump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../RoomListContentIndex.cpp
)
