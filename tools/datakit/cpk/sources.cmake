target_sources(datakit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UtfWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrilaylaWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpkWriter.cpp)
target_link_libraries(datakit PUBLIC formats)
