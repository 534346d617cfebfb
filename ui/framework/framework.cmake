target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiTransition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiScreen_GrayOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiScrollBar_Frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSafeArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ui3DSpace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiStartup.cpp
)
