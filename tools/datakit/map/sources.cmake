target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MarcWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/MapbWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/ShfbWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/RuleDocWriter.cpp)
