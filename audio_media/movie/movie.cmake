target_sources(audio_media PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MovieStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoviePlayer.cpp
)
