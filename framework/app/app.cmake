target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FrameTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SigninManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagerJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Framework.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaySettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioHooks.cpp
)
