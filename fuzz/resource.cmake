vexara_add_fuzz(fuzz_resource_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResourceArchiveFuzz.cpp LIBS graphics datakit)
