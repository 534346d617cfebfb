target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Animation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Hits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Appeal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanBase_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase_Weapons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase_Players.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierBase_Guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpotMarker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DodgeRoll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssultSoldier.cpp
)
