target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/People.cpp
  ${CMAKE_CURRENT_LIST_DIR}/People_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeopleGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EscapeRouteExplorer.cpp
)
