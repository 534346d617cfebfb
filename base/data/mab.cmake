target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AnimationBundle.cpp
)
