target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SerialStream.cpp
)
# Peers decode each other's packed vectors and directions: no fused
# multiply-add may change the written roundings.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SerialStream.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
