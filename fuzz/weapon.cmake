vexara_add_fuzz(fuzz_weapon SOURCES ${CMAKE_CURRENT_LIST_DIR}/WeaponFuzz.cpp LIBS game datakit)
