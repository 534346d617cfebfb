target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UfoRobo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoRobo_Animation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoRobo_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoRobo_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoRoboFireControl.cpp
)
