# The UI object model and system core; the core's pending list is shared
# with other threads and its draws run on the render thread.
vexara_add_test(test_ui_framework PREFIX ui TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SystemCoreTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiCommon_KeyConfigUtilTest.cpp
  LIBS ui)
# The menu font, the text layer and the menu bars: main pass only.
vexara_add_test_sources(test_ui_framework
  ${CMAKE_CURRENT_LIST_DIR}/UiResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaggedTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarsTest.cpp)
target_link_libraries(test_ui_framework PRIVATE datakit)
