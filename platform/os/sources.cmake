target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Os.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OsThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TraceLine.cpp
)
