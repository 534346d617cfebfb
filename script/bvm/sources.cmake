target_sources(script PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Decoded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Instruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
)
