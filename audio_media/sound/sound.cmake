target_sources(audio_media PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WaveNameList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CueSheetFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundBank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SePreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcbResourceHolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioStartup.cpp
)
