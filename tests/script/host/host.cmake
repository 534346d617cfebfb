vexara_add_test(test_script_host PREFIX script
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScriptStringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptEngineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptSourceScannerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptContextManagerTest.cpp
  LIBS script datakit)
