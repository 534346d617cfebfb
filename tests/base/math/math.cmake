vexara_add_test(test_base_math PREFIX base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/VectorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MatrixTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuaternionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeometryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RotationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomTest.cpp
  LIBS base)
