vexara_add_bench(bench_scene SOURCES ${CMAKE_CURRENT_LIST_DIR}/SceneBench.cpp LIBS framework)
