vexara_add_fuzz(fuzz_cue_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/CueSheetFuzz.cpp LIBS audio_media_formats)
vexara_add_fuzz(fuzz_wave_bank SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/WaveBankFuzz.cpp LIBS audio_media_formats)
vexara_add_fuzz(fuzz_wave_name_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound/WaveNameListFuzz.cpp LIBS audio_media)
