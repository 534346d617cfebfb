target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EffectCreation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectGenUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectGenUtil_Blood.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectGenUtil_Fire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectSpawn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectLimitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmitterParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmitterRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleEmitterCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineParticleEmitterCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineParticleObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineStripEmitterCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineStripObject.cpp
)
