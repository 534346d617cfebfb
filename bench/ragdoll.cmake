vexara_add_bench(bench_ragdolls SOURCES ${CMAKE_CURRENT_LIST_DIR}/RagdollBench.cpp LIBS animation_physics datakit)
# The hand-over alone runs on the ragdoll tests' doll, which lives in the
# test support (a temporary folder for the kit-made files).
find_package(GTest REQUIRED)
vexara_add_bench(bench_ragdoll_pose
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RagdollPoseBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  LIBS animation_physics datakit GTest::gtest)
