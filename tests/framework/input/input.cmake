vexara_add_test(test_framework_input PREFIX framework
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControllerSystemTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ControllerManagerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiInputLookupTest.cpp
  LIBS framework)
