# The front-end screens: the title's press-start line and the mode select on
# the dialogs' rig (main pass only, in the UI framework's binary); the logo
# movie over the movie player and the sample logo movie, in a binary of its
# own (it loads FFmpeg, which the UI framework's tests leave out).
vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/FrontEndScreensTest.cpp)
if(TARGET sampledata_movie)
  vexara_add_test(test_ui_logo_movie PREFIX ui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoMovieTest.cpp
    LIBS ui sampledata_movie)
endif()
