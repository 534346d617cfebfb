target_sources(flow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AchievementTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameDataMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameDataRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameDataStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameDataTable.cpp
)
