# The UI object model and system core, the screen and frame bases with their
# transitions, the window frames and the cursors; the core's pending list is
# shared with other threads and its draws (the frames' and the cursors'
# among them) run on the render thread.
vexara_add_test(test_ui_framework PREFIX ui TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SystemCoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiFrameDrawTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiCursorDrawTest.cpp
  LIBS ui datakit)
vexara_add_test_sources(test_ui_framework
    ${CMAKE_CURRENT_LIST_DIR}/FrameBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiFrameGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CursorBaseTest.cpp)
# The menu font, the text layer and the menu bars: main pass only.
vexara_add_test_sources(test_ui_framework
  ${CMAKE_CURRENT_LIST_DIR}/UiResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaggedTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarsTest.cpp)
# The common dialogs and the scripts' screen service: main pass only.
vexara_add_test_sources(test_ui_framework
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommonDialog_MessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommonDialog_ErrorMessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommonDialog_ProcessWaitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiScreenServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommonDialog_MissionFailedTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiExitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommonDialog_PlatformTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/SaveLoadScreensTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/PauseMenusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/UiInvitationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/VersusScreensTest.cpp)
# The menu voices play on the sample sound banks.
if(TARGET sampledata)
  vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/UiVoicePlayerTest.cpp)
  vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/../screens/UiNoticeTest.cpp)
  target_link_libraries(test_ui_framework PRIVATE sampledata)
endif()
# The loading screens over the resource loader's thread.
vexara_add_test_sources(test_ui_framework TSAN ${CMAKE_CURRENT_LIST_DIR}/../screens/LoadingScreensTest.cpp)
# The text input field and its manager over the window thread's hook.
vexara_add_test_sources(test_ui_framework TSAN
  ${CMAKE_CURRENT_LIST_DIR}/textinput/TextInputFieldTest.cpp)
# The soft keyboard: main pass only (its threads are the text input's).
vexara_add_test_sources(test_ui_framework
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/UiCommon_SoftkeyboardTest.cpp)
# The menu scenes, model view and model root, the message pump and the room
# list's content lookup: main pass only.
vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/scenes/MenuScenesTest.cpp)
