vexara_add_bench(bench_font SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontBench.cpp LIBS graphics)
