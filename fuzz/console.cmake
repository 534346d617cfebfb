vexara_add_fuzz(fuzz_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConsoleLineFuzz.cpp LIBS framework)
