target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ByteOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tpo.cpp
)
