target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BulletBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl_Hit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl_Online.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletMtSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlowHit01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletNetLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomParameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolidBullet01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcidBullet01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlameBullet02.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlameBullet01.cpp
)
