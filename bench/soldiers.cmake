# The soldier benchmark runs on the soldier tests' scene (test support for
# the temporary folder of kit-made files).
find_package(GTest REQUIRED)
vexara_add_bench(bench_soldiers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoldierBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
# Walking, firing Vuduvis against plain walking humans: the playable-soldier
# tests' scene with the sample soldiers' files.
if(TARGET sampledata)
  vexara_add_bench(bench_vuduvi
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/VuduviBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
    LIBS game datakit sampledata GTest::gtest)
endif()
# Soldiers under the AI among hostiles and without: the soldier tests' scene.
vexara_add_bench(bench_soldier_ai
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoldierAiBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
# Soldiers hit by blows against plain game objects taking the same messages.
vexara_add_bench(bench_hits
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HitsBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
# The sync records of 8 players' and 40 AI soldiers against copying their bytes.
vexara_add_bench(bench_soldier_sync
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoldierSyncBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS game datakit GTest::gtest)
