# Our decoder against the system's AAC decoder on the same signal; the bench
# links the codec library itself for that row.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_AAC REQUIRED IMPORTED_TARGET libavcodec libavutil)
vexara_add_bench(bench_hca SOURCES ${CMAKE_CURRENT_LIST_DIR}/hca/HcaBench.cpp LIBS formats datakit PkgConfig::BENCH_AAC)
