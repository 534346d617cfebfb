# FFmpeg is opened with dlopen when the first movie plays (FfmpegLibrary), so
# only its headers are used here: programs that play no movie never load it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED libavformat libavcodec libswscale libswresample libavutil)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Movie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FfmpegLibrary.cpp
)
target_include_directories(platform SYSTEM PRIVATE ${FFMPEG_INCLUDE_DIRS})
