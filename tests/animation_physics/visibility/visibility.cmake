vexara_add_test(test_animation_physics_visibility PREFIX animation_physics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/VisibilityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewDrawingGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnseenViewTest.cpp
  LIBS animation_physics datakit)
# The sample scene as the program draws it needs the sample-data builder,
# which a build may leave out.
if(TARGET sampledata)
  target_sources(test_animation_physics_visibility PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SampleSceneTest.cpp)
  target_link_libraries(test_animation_physics_visibility PRIVATE sampledata)
endif()
