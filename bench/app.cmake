vexara_add_bench(bench_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppBench.cpp LIBS framework)
