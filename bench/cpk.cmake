vexara_add_bench(bench_crilayla SOURCES ${CMAKE_CURRENT_LIST_DIR}/cpk/CrilaylaBench.cpp LIBS formats datakit)
