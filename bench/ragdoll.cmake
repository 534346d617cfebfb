vexara_add_bench(bench_ragdolls SOURCES ${CMAKE_CURRENT_LIST_DIR}/RagdollBench.cpp LIBS animation_physics datakit)
