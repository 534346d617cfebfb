# The online facade: its queue, its frame update, completions and the next
# room owner over fake rooms and games (a manual clock, the worker stepped by
# the test), and the facade over two store clients on loopback.
vexara_add_test(test_net_sync PREFIX net TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionStateQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NetworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NextRoomOwnerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RoomRecordsTest.cpp
  LIBS net)
# Two store clients on loopback, the facade's worker running.
vexara_add_test_sources(test_net_sync TSAN ${CMAKE_CURRENT_LIST_DIR}/NetworkStoreTest.cpp)
# A member flooding the room's event channel: two loopback machines with the
# game's event bindings.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/RoomFloodTest.cpp)
# The game session, its sync objects and key exchange over two in-process
# machines, and the synchronisation points over a wired pair of rooms.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/GameSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncronizeTest.cpp)
# The room chat: phrase tables made with the data kit, the banned-word
# filter, voice cues, the chat room over a fake room and the notice queue.
vexara_add_test(test_net_chat PREFIX net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatTest.cpp
  LIBS net datakit)
# The game event channel on its own (a manual clock, no session) and its
# kinds and jobs over two in-process game sessions.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/EventControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameEventsTest.cpp)
# World-object keys and the unique-key holder over two in-process game
# sessions and a real physics world; the registration of networked objects
# and the hooks around their messages.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/UniqueKeyHolderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectRegistrationTest.cpp)
# Damage information and bullet messages over two in-process game sessions;
# the online attack-target list.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/DamageBulletTest.cpp)
# The online-flow script host over a script built from text and screens of
# the test's own; the sync points' player records without a session.
vexara_add_test_sources(test_net_sync ${CMAKE_CURRENT_LIST_DIR}/NetworkScriptTest.cpp)
