target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreWire.cpp
)
