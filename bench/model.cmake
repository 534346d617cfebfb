vexara_add_bench(bench_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelBench.cpp LIBS graphics datakit)
