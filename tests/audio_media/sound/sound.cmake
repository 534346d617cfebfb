vexara_add_test(audio_media_sound_tests PREFIX audio_media
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WaveNameListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AcbResourceTest.cpp
  LIBS audio_media datakit)
