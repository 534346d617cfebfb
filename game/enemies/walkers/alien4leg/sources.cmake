target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_Walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_PartsBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_Bit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_Cannon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alien4LegTank_Gatling.cpp
)
