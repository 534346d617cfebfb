vexara_add_fuzz(fuzz_cue_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/CueSheetFuzz.cpp LIBS audio_media_formats)
vexara_add_fuzz(fuzz_wave_bank SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/WaveBankFuzz.cpp LIBS audio_media_formats)
target_link_libraries(fuzz_cue_sheet PRIVATE datakit)
target_link_libraries(fuzz_wave_bank PRIVATE datakit)
