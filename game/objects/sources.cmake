target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StateMachine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeamManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttackTargetManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectBase_Damage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AiRouteExplorer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveAreaManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropItemManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalkManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GamePhysicsLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneObjectFactories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SinkDamageInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkObject.cpp
)
