vexara_add_bench(bench_weapon SOURCES ${CMAKE_CURRENT_LIST_DIR}/WeaponBench.cpp LIBS game datakit)
