vexara_add_fuzz(fuzz_cable_kinds SOURCES ${CMAKE_CURRENT_LIST_DIR}/map/CableKindsFuzz.cpp LIBS map datakit)
