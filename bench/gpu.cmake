vexara_add_bench(bench_command_ring SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandRingBench.cpp LIBS graphics)
