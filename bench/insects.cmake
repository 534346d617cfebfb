# The insect scene reuses the tests' kit-made insect fixture (and so GTest's
# assertion machinery, outside any test run).
find_package(GTest REQUIRED)
vexara_add_bench(bench_insects
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InsectBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
target_include_directories(bench_insects PRIVATE ${PROJECT_SOURCE_DIR})
# The sample data's bees in flight.
if(TARGET sampledata)
  vexara_add_bench(bench_bees
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BeeBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
    LIBS game datakit sampledata GTest::gtest)
  target_include_directories(bench_bees PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# One frame of a crowded scene: the sample data's ants under their AI,
# bullets and bodies, with a two-core machine's workers.
if(TARGET sampledata)
  vexara_add_bench(bench_crowd
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrowdFrameBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
    LIBS game datakit sampledata GTest::gtest)
  target_include_directories(bench_crowd PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# The long-legged walker's part swaps: four broken at once.
if(TARGET sampledata)
  vexara_add_bench(bench_vuvedo
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/VuvedoBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
    LIBS game datakit sampledata GTest::gtest)
  target_include_directories(bench_vuvedo PRIVATE ${PROJECT_SOURCE_DIR})
endif()
