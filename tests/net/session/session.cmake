# The session worker crosses threads and runs under the thread sanitizer
# too; members, parameters and timers only in the main pass.
vexara_add_test(test_net_session PREFIX net TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionManagerTest.cpp
  LIBS net)
vexara_add_test_sources(test_net_session
  ${CMAKE_CURRENT_LIST_DIR}/TimeoutTimerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UsersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParametersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UserImplTest.cpp)
# The datagram channel and the transmit channels step on the test's thread.
vexara_add_test_sources(test_net_session ${CMAKE_CURRENT_LIST_DIR}/SessionControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransmitTest.cpp)
# The P2P module meets a second store client over loopback: threads.
vexara_add_test_sources(test_net_session TSAN ${CMAKE_CURRENT_LIST_DIR}/StoreP2PModuleTest.cpp)
# The store room and the room search: two store clients over loopback, each
# with its own session worker.
vexara_add_test_sources(test_net_session TSAN ${CMAKE_CURRENT_LIST_DIR}/StoreRoomTest.cpp)
# The room session, its exchange and chat over a captured channel (the
# property update on a real worker); the voice chat over the sound kit.
vexara_add_test_sources(test_net_session TSAN ${CMAKE_CURRENT_LIST_DIR}/RoomSessionTest.cpp)
vexara_add_test_sources(test_net_session ${CMAKE_CURRENT_LIST_DIR}/VoiceChatTest.cpp)
# What one member cannot do to a store room: loopback machines, their workers.
vexara_add_test_sources(test_net_session TSAN ${CMAKE_CURRENT_LIST_DIR}/RoomTrustTest.cpp)
# Two game sessions over the store rooms of two loopback machines.
vexara_add_test_sources(test_net_session TSAN ${CMAKE_CURRENT_LIST_DIR}/GameSessionStoreTest.cpp)
