vexara_add_bench(bench_script_host SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptHostBench.cpp LIBS script)
