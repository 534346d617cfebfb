vexara_add_fuzz(fuzz_mab_locators SOURCES ${CMAKE_CURRENT_LIST_DIR}/MabLocatorFuzz.cpp LIBS animation_physics datakit)
