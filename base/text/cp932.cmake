target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CharGroups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cp932Tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConvert.cpp
)
