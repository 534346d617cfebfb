target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Cmpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IoPathConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IoBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PosixIoImplement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileBufferCache.cpp
)
