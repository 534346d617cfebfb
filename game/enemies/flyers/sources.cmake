# The flying enemies: what they share here, each kind in its own folder with
# its own list. One line a kind.
target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FlyerParts.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/saucer/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/saucer401/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/carrier/sources.cmake)
