vexara_add_bench(bench_handles SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandlesBench.cpp LIBS base)
