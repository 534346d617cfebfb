find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Movie.cpp
)
target_link_libraries(platform PUBLIC PkgConfig::FFMPEG)
