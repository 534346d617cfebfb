vexara_add_bench(bench_animation SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimationBench.cpp LIBS animation_physics datakit)
