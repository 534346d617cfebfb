target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AlienTrailer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlienTrailer_Walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlienTrailer_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlienTrailer_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlienTrailer_Barrier.cpp
)
