vexara_add_fuzz(fuzz_cmpl SOURCES ${CMAKE_CURRENT_LIST_DIR}/CmplFuzz.cpp LIBS base datakit)
