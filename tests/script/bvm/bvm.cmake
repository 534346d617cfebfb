vexara_add_test(test_script_bvm PREFIX script
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BvmAssemblerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InstructionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
  LIBS script datakit)
