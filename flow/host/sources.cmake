target_sources(flow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FlowOnlineLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowSaveLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowSaveLoadScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameFlowStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameMissionLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScriptBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScriptFlowBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScriptMissionBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScriptOnlineBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainScriptScreenBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveFilesLink.cpp
)
