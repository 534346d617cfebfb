vexara_add_bench(bench_gl_draws SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlDrawBench.cpp LIBS graphics datakit)
