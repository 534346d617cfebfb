vexara_add_test(test_map_physics PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RigidBodyTest.cpp
  LIBS map datakit)
