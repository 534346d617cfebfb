vexara_add_test(test_game_objects_cameras PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GameCameraBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CharacterGhostCameraTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemoAnimationCameraTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FreeViewCameraTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TraceCameraTest.cpp
  LIBS game datakit)
