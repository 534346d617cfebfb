target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RigidBody.cpp
)
