target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextTable.cpp
)
