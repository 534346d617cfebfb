find_package(GTest REQUIRED)
vexara_add_bench(bench_humans SOURCES ${CMAKE_CURRENT_LIST_DIR}/HumanBench.cpp LIBS game datakit GTest::gtest)
