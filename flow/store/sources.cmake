target_sources(flow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AchievementUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AchievementStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddonManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreInvitation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreSystemService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreServicesStartup.cpp
)
