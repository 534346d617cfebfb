# net/sync: the online facade net::Network with its frame update,
# completions and game holder, the next room owner, the links to the layers
# below and the Application row; the room records, search and requests, the
# member data and the mission-start vote; the room chat (phrase tables,
# banned words, the chat room and its log) and the chat notices; the game
# event channel with its kinds and jobs, and the facade's link for the game
# objects (GameLink) with the registration of networked objects, their
# message hooks and the unique-key holder of physics bodies; the online-flow
# script host (NetworkScript) and the sync points its functions pass.
target_sources(net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SessionStateQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkGameServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkCompletion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NextRoomOwner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomMemberData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionStartVote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatPhrases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChatNotices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UniqueKeyHolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionMembers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DamageInfoBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BulletManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttackTargetList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncPoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkScript.cpp
)
