# The starting corpora, written by our own data writers into corpus/<target>
# as part of the fuzz build: run a target as
# build/fuzz/fuzz/<target> -max_total_time=60 build/fuzz/fuzz/corpus/<target>
add_executable(fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/FuzzSeeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE datakit)
# Run once per build to write files: its own code need not be optimised.
vexara_compile_unoptimized(fuzz_seeds)
add_custom_target(fuzz_corpus ALL
  COMMAND fuzz_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus
  COMMENT "Writing the fuzz seed corpora"
  VERBATIM)
