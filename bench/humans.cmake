# The human benchmark runs on the human tests' scene, which lives in the test
# support (a temporary folder for the kit-made files).
find_package(GTest REQUIRED)
vexara_add_bench(bench_humans
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HumanBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
