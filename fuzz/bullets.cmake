vexara_add_fuzz(fuzz_bullet_event SOURCES ${CMAKE_CURRENT_LIST_DIR}/BulletEventFuzz.cpp LIBS game datakit)
vexara_add_fuzz(fuzz_bullet_parameter SOURCES ${CMAKE_CURRENT_LIST_DIR}/BulletParameterFuzz.cpp LIBS game datakit)
