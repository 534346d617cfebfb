target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoosePath.cpp
)
# The kit mounts packed archives with the format readers' archive reader.
target_link_libraries(platform PUBLIC formats)
