target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpinLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimpleJobQueue.cpp
)
