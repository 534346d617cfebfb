vexara_add_fuzz(fuzz_utf_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/cpk/UtfTableFuzz.cpp LIBS audio_media_formats)
vexara_add_fuzz(fuzz_cpk_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/cpk/CpkArchiveFuzz.cpp LIBS base)
vexara_add_fuzz(fuzz_crilayla SOURCES ${CMAKE_CURRENT_LIST_DIR}/cpk/CrilaylaFuzz.cpp LIBS audio_media_formats)
