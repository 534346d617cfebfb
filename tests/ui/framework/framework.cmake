# The UI object model and system core; the core's pending list is shared
# with other threads and its draws run on the render thread.
vexara_add_test(test_ui_framework PREFIX ui TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SystemCoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtilTest.cpp
  LIBS ui)
