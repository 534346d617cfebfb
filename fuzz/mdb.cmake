vexara_add_fuzz(fuzz_mdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/MdbFuzz.cpp LIBS graphics datakit)
