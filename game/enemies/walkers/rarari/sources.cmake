target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Rarari.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rarari_Reaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rarari_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RarariWeapons.cpp
)
