target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletControl_Hit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletMtSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletStandIns.cpp
)
