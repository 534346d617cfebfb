vexara_add_test(test_animation_physics_physics PREFIX animation_physics
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CollisionFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsStartupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HktReaderTest.cpp
  LIBS animation_physics datakit)
