vexara_add_bench(bench_cmpl SOURCES ${CMAKE_CURRENT_LIST_DIR}/CmplBench.cpp LIBS base datakit)
