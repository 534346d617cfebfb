target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HudBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudTransformTween.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_DurabilityGauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_ReloadGauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_Rader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_CrossHair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_FollowerDurability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_RescueMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_Vehicle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HudPlayer_Weapon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierHud.cpp
)
