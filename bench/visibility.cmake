vexara_add_bench(bench_visibility SOURCES ${CMAKE_CURRENT_LIST_DIR}/VisibilityBench.cpp LIBS animation_physics datakit)
