target_sources(flow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GenericJobQueue.cpp
)
