vexara_add_bench(bench_soundkit SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundkit/SoundKitBench.cpp LIBS platform datakit)
