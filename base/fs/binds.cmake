target_sources(base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CriFsIoImplemnt.cpp
)
