vexara_add_bench(bench_net_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetDatagramBench.cpp LIBS net)
