target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Buffer.cpp
)
