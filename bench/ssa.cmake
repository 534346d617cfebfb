vexara_add_bench(bench_ssa SOURCES ${CMAKE_CURRENT_LIST_DIR}/SsaBench.cpp LIBS base datakit)
