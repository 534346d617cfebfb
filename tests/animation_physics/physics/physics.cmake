vexara_add_test(test_animation_physics_physics PREFIX animation_physics TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CollisionFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsStartupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HktReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HitQueryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HitVolumeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CharacterControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ContactDamageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhantomProbeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CreatureRoutinesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VehicleInstanceTest.cpp
  LIBS animation_physics datakit)
