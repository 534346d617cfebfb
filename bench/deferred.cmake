vexara_add_bench(bench_deferred SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeferredBench.cpp LIBS graphics)
