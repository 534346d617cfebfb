vexara_add_fuzz(fuzz_canm SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation/CanmFuzz.cpp LIBS animation_physics datakit)
vexara_add_fuzz(fuzz_cas SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation/CasFuzz.cpp LIBS animation_physics datakit)
vexara_add_fuzz(fuzz_animation_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation/AnimationEventsFuzz.cpp
                LIBS animation_physics datakit)
