# What the large walkers share.
target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WalkerBody.cpp
)
