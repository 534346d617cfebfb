vexara_add_fuzz(fuzz_net_parameters SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetParametersFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_store_wire SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreWireFuzz.cpp LIBS platform)
vexara_add_fuzz(fuzz_net_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetDatagramFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetEventsFuzz.cpp LIBS net)
