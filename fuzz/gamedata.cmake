# The game data's tables and saved blocks, the achievement table and its
# image (the sample data's files are their seeds), the system settings record.
if(TARGET sampledata)
  vexara_add_fuzz(fuzz_game_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameDataFuzz.cpp LIBS flow sampledata)
  vexara_add_fuzz(fuzz_achievements SOURCES ${CMAKE_CURRENT_LIST_DIR}/AchievementFuzz.cpp LIBS flow sampledata)
endif()
vexara_add_fuzz(fuzz_system_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemSettingsFuzz.cpp LIBS flow)
