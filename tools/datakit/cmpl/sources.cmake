target_sources(datakit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CmplWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LzssReference.cpp
)
