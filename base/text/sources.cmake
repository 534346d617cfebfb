target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Utf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Stopwatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
)
