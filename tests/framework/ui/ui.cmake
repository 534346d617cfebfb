vexara_add_test(test_framework_ui PREFIX framework
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiScreenFactoriesTest.cpp
  LIBS framework)
