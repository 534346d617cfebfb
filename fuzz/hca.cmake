vexara_add_fuzz(fuzz_hca SOURCES ${CMAKE_CURRENT_LIST_DIR}/hca/HcaFuzz.cpp LIBS audio_media_formats datakit)
