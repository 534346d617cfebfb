target_sources(script PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RmpaManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RmpaRecords.cpp
)
