target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CameraSubjectLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameCameraBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharacterGhostCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraOverlays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoAnimationCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FreeViewCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TraceCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierHudHook.cpp
)
