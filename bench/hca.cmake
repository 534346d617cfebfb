vexara_add_bench(bench_hca SOURCES ${CMAKE_CURRENT_LIST_DIR}/hca/HcaBench.cpp LIBS formats datakit)
