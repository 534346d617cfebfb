target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaticMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeferredShaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeferredRenderSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeferredLighting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeferredVolumes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewScaleGovernor.cpp
)
