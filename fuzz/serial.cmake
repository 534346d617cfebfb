vexara_add_fuzz(fuzz_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerialStreamFuzz.cpp LIBS base)
