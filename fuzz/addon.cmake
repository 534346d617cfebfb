# The add-on configuration's checks and reading (the file system and store
# calls come from base and platform). The add-on sources are flow's: the fuzz
# program links that library for other targets anyway, and a second copy of
# its sources would clash with it.
vexara_add_fuzz(fuzz_addon SOURCES ${CMAKE_CURRENT_LIST_DIR}/AddonConfigFuzz.cpp LIBS base platform datakit flow)
