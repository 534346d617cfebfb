# The headquarters between missions: the main menu ("ui_hq"), the mission
# select with its description and medal table, the difficulty choice and
# the helpers every headquarters screen shares.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HqCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionSelect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionDifficulty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionMedal.cpp
)
