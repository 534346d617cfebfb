# The carrier saucers: the shared base and the two kinds.
target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UfoCarrier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoCarrier_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoCarrier301.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoCarrier401.cpp
)
