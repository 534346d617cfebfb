target_sources(devtools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DebugConsoleCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameDataCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevToolsStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleTestCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleArgs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Module_3dMessageDrawer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiTextWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreCommands.cpp
)
