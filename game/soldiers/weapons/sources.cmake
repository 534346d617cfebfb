target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WeaponLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeaponBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeaponBase_Fire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeaponBase_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeaponBase_Lockon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_BasicShoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_ImpactHammer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_Shield.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_HomingShoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeaponAimLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_VehicleShoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_Gatling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_PileBanker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_Swing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Weapon_Throw.cpp
)
