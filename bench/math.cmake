vexara_add_bench(bench_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/MathBench.cpp LIBS base)
