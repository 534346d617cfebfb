# The network message families read by the room and the game sessions, one
# target each (fuzz/NetScenes.h holds the room, game and facade they share).
vexara_add_fuzz(fuzz_net_room_chat SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoomChatFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_room_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoomExchangeFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_room_kick SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoomKickFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_unique_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetGameMessagesFuzz.cpp LIBS net
  DEFINES VEXARA_FUZZ_KEYS_ONLY=1)
vexara_add_fuzz(fuzz_net_voice SOURCES ${CMAKE_CURRENT_LIST_DIR}/VoicePacketFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_game_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetGameMessagesFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_room_members SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoomMembersFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_start_vote SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartVoteFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_sync_points SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncPointsFuzz.cpp LIBS net)
vexara_add_fuzz(fuzz_net_bullets SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetBulletsFuzz.cpp LIBS net)
