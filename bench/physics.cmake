# Our physics layer against the raw library in the same run; it includes the
# library's headers itself to build the raw side.
vexara_add_bench(bench_physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhysicsBench.cpp LIBS platform PkgConfig::BULLET)
vexara_add_bench(bench_hit_query SOURCES ${CMAKE_CURRENT_LIST_DIR}/HitQueryBench.cpp LIBS animation_physics)
vexara_add_bench(bench_characters SOURCES ${CMAKE_CURRENT_LIST_DIR}/CharacterBench.cpp LIBS animation_physics datakit)
vexara_add_bench(bench_vehicles SOURCES ${CMAKE_CURRENT_LIST_DIR}/VehicleBench.cpp LIBS animation_physics)
