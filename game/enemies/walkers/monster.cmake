target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Monster501.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Monster501_Reaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Monster501_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Monster501_Network.cpp
)
