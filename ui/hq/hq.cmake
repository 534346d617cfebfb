# The headquarters between missions: the main menu ("ui_hq"), the mission
# select with its description and medal table, the difficulty choice, the
# equipment menu with its weapon select, weapon description and soldier
# select, the soldier views and status panels of the model root, and the
# helpers every headquarters screen shares.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HqCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionSelect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionDifficulty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MissionMedal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HqEquipment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_SelectWeapon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_WeaponDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_3DModelView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_MainStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_SelectSoldier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQ_GameStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_AdjustDurability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HqColour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HqText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_ChangeColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiHQEquipment_CreateCustomColor.cpp
)
