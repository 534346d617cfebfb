target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HcaWriter.cpp)
target_link_libraries(datakit PUBLIC formats)
