target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BulletBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl_Hit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl_Online.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletMtSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlowHit01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletNetLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletStandIns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomParameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolidBullet01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MuzzleFlashBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MuzzleFlash01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MuzzleFlashParticles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellCaseBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellCase_RB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletStandIns.cpp
)
