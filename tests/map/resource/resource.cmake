vexara_add_test(test_map_resource PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MarcDirectoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapVariationTablesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapResourceStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapCollisionTableTest.cpp
  LIBS map devtools datakit sampledata)
