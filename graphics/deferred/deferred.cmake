target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinShader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaticMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeUtility.cpp
)
