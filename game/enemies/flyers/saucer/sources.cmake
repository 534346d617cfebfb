target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall301.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall301_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall301_Network.cpp
)
