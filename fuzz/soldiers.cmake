vexara_add_fuzz(fuzz_soldier_event SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoldierEventFuzz.cpp LIBS game datakit)
vexara_add_fuzz(fuzz_people_event SOURCES ${CMAKE_CURRENT_LIST_DIR}/PeopleEventFuzz.cpp LIBS game datakit)
vexara_add_fuzz(fuzz_vehicle_event SOURCES ${CMAKE_CURRENT_LIST_DIR}/VehicleEventFuzz.cpp LIBS game datakit)
