vexara_add_test(test_framework_scene PREFIX framework
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SceneObjectTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SceneCreationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SceneStepTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SceneCameraTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SceneDeviceRendererTest.cpp
  LIBS framework datakit)
