target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall401.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall401_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoSmall401_Network.cpp
)
