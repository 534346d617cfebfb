vexara_add_test(test_framework_debug PREFIX framework
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DebugSystemTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/Module_ConsoleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FrameworkCommandsTest.cpp
  LIBS framework)
