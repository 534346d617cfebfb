# The bullet system against the same casts on the raw library; it includes
# the library's headers itself to build the raw side.
vexara_add_bench(bench_bullets SOURCES ${CMAKE_CURRENT_LIST_DIR}/BulletBench.cpp LIBS game datakit PkgConfig::BULLET)
