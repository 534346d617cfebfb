find_package(SDL2 REQUIRED)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SoundKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundVoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LooseSoundFiles.cpp
)
target_link_libraries(platform PUBLIC SDL2::SDL2)
