target_sources(animation_physics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigidBody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShapeKeyPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CollisionFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HktReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DamageInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HitVolume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HitQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharacterControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharacterControl_Cling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlyingCharacterControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsServicesImpl.cpp
)
