target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MarcDirectory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapVariationTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapResourceHolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapCollisionTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Holder_Collision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Holder_CollisionMapping.cpp
)
