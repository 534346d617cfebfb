target_sources(net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeoutTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandlerQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionManagerImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Users.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionControllerImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transmit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorePeers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreP2PModule.cpp
)
