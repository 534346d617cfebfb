vexara_add_test(audio_media_formats_tests PREFIX audio_media
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UtfTableTest.cpp
  LIBS audio_media_formats datakit)
