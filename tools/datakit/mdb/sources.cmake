target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MdbWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/MdbModels.cpp ${CMAKE_CURRENT_LIST_DIR}/BlockText.cpp)
