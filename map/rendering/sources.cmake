target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ShfbFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShfMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShfMaterial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShfRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerrainRendererLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapPostPass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderDebris.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapDrawUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapUmbraBlockMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapCableMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockManagerLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrassRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapGrassMgr.cpp
)
