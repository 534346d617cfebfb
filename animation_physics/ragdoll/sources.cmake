target_sources(animation_physics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RagdollController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RagdollBody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RagdollContactSound.cpp
)
