vexara_add_bench(bench_tpo SOURCES ${CMAKE_CURRENT_LIST_DIR}/TpoBench.cpp LIBS base datakit)
