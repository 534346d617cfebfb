target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WalkCharacterSyncControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HumanCharacterSyncControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HitSyncBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HitPush.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImpulseRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlightSteering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveStateSync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoldierLookup.cpp
)
