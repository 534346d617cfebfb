vexara_add_test(test_animation_physics_ragdoll PREFIX animation_physics
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RagdollControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RagdollContactTest.cpp
  LIBS animation_physics datakit)
# The joins with the audio layer run on the sample data's sounds.
if(TARGET sampledata)
  vexara_add_test(test_animation_physics_audio_joins PREFIX animation_physics TSAN
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/AudioJoinTest.cpp
    LIBS animation_physics datakit sampledata)
endif()
