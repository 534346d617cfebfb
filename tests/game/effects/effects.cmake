vexara_add_test(test_game_effects PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ParticleEmitterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineEmitterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectsGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EffectGenUtilTest.cpp
  LIBS game datakit)
