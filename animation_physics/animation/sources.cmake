target_sources(animation_physics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CasFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CASData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CASController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CasCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CasEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CASMtCalculate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPresetPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSoundPresetPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RandomAnimationController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationModelEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelLocatorSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialParameter.cpp
)
