# The player options panels on the dialogs' rig, and drawn on the OpenGL
# backend: main pass only, in the UI framework's binary.
vexara_add_test_sources(test_ui_framework
  ${CMAKE_CURRENT_LIST_DIR}/PlayerOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionPanelGlTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyConfigRulesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyConfigScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyConfigMoreScreensTest.cpp)
