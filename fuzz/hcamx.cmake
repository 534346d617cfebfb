vexara_add_fuzz(fuzz_hca_mx SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats/HcaMxFuzz.cpp LIBS formats datakit)
