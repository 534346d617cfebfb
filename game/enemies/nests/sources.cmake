target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NestEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AntHill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigNest.cpp
)
