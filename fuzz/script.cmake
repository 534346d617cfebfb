vexara_add_fuzz(fuzz_script_module SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptModuleFuzz.cpp LIBS script)
