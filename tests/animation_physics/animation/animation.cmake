vexara_add_test(test_animation_physics_animation PREFIX animation_physics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CasFormatTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CASControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CasIkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CasModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CasEventsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CASMtCalculateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnimationControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomAnimationControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnimationModelTest.cpp
  LIBS animation_physics datakit)
