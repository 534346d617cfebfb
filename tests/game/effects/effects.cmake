vexara_add_test(test_game_effects PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ParticleEmitterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineEmitterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectsGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectGenUtilTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImpactEffectsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImpactSpawnTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectBloodTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectSmokeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectCreationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LightEffectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExplosionSpawnTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpotEffectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelNodeEffectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UfoRoboCanonChargeEffectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaleWingEffectsTest.cpp
  LIBS game datakit)
# The effect archives of the sample data need the sample-data builder, which
# a build may leave out.
if(TARGET sampledata)
  target_sources(test_game_effects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EffectSampleDataTest.cpp)
  target_link_libraries(test_game_effects PRIVATE sampledata)
endif()
