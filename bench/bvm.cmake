vexara_add_bench(bench_bvm SOURCES ${CMAKE_CURRENT_LIST_DIR}/BvmBench.cpp LIBS script datakit)
