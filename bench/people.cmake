# The civilian benchmark runs on the civilian tests' scene, which lives in
# the test support (a temporary folder for the kit-made files).
find_package(GTest REQUIRED)
vexara_add_bench(bench_people
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PeopleBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
