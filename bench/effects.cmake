vexara_add_bench(bench_effects SOURCES ${CMAKE_CURRENT_LIST_DIR}/EffectsBench.cpp LIBS game)
vexara_add_bench(bench_wing_effects SOURCES ${CMAKE_CURRENT_LIST_DIR}/WingEffectsBench.cpp LIBS game)
