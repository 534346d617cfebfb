vexara_add_test(audio_media_sound_tests PREFIX audio_media TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WaveNameListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AcbResourceTest.cpp
  LIBS audio_media datakit)
# The audio system, the controller and start-up run on the sample data.
if(TARGET sampledata)
  vexara_add_test(audio_media_system_tests PREFIX audio_media TSAN
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/AudioSystemTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SoundControllerTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StartupSoundTest.cpp
    LIBS audio_media datakit sampledata)
endif()
