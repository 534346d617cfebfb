# The room settings screens, the lobby with its room list and search
# screens, the room setting screen, the room screen and the chat screens over the UI system and the facade (a fake lobby
# with its worker stepped by the test, or a store client on loopback),
# driven by scripted pad input; the session worker and the store client's
# thread run beside them, so the binary runs under the thread sanitizer too. The fixed-phrase screen
# reads the sample room phrase table from an archive in a temporary folder, the chat screens the
# sample chat phrase table, with the session and sending answered by a recording stand-in. Their texts come from the
# sample data's list.
if(TARGET sampledata)
  vexara_add_test(test_net_screens PREFIX net TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoomScreensTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LobbyScreensTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RoomPhraseScreenTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RoomMainScreenTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ChatScreensTest.cpp
    LIBS net datakit sampledata)
endif()
