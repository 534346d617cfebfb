target_sources(graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ResourceArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialAnimation.cpp
)
