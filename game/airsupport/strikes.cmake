# Air strikes: the bombing plane, the scripted air and artillery strikes and
# the cave wall.
target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BombingPlane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoAirStrike.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaveWall.cpp
)
