# Movies play from the sample data set.
if(TARGET sampledata)
  vexara_add_test(audio_media_movie_tests PREFIX audio_media TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MovieTest.cpp
    LIBS audio_media sampledata_movie)
endif()
