vexara_add_test(test_graphics_deferred PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StaticMeshTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComputeUtilityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeferredRenderSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeferredGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawUtilityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeferredVolumesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeferredSceneGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RendererGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RendererJoinTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewScaleGovernorTest.cpp
  LIBS graphics datakit)
