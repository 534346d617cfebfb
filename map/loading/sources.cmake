target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MapCommandQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapEntityBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapRendererLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrassKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapPlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadStepTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapPreload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapLodScales.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapRenderObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapModelRenderer.cpp
)
