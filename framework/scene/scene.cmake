target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SceneObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/System.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneView.cpp
)
if(TARGET graphics)
  target_sources(framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SceneDeviceRenderer.cpp)
endif()
