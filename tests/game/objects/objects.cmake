vexara_add_test(test_game_objects PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StateMachineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TeamManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameObjectBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameObjectDamageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameObjectSceneTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttackTargetManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MoveAreaManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AiRouteExplorerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectGeneratorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropItemManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GamePhysicsLinkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameObjectStartupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SceneObjectFactoriesTest.cpp
  LIBS game datakit)
# The talk manager over the sample data's voice bank.
if(TARGET sampledata)
  vexara_add_test(test_game_talk PREFIX game
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/TalkManagerTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/TalkIconTest.cpp
    LIBS devtools game datakit sampledata)
endif()
