vexara_add_fuzz(fuzz_tagged_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/TaggedTextFuzz.cpp LIBS ui)
