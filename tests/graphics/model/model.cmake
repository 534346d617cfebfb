vexara_add_test(test_graphics_model PREFIX graphics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModelResourceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelInstanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelDrawTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResourceArchiveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MaterialAnimationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StreamResourceManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelCameraGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelRendererLinkTest.cpp
  LIBS graphics datakit)
