target_sources(animation_physics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Commander.cpp
  ${CMAKE_CURRENT_LIST_DIR}/System.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneViewRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaticModelObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartScene.cpp
)
