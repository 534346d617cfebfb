vexara_add_test(test_platform_physics PREFIX platform TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorldTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CollisionFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CapsuleShapeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhysicsHeapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorldStepTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SharedNarrowPhaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SharedSolverTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PairCacheTest.cpp
  LIBS platform datakit PkgConfig::BULLET)
