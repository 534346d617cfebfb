target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Cmpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IoPathConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IoBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PosixIoImplement.cpp
)
