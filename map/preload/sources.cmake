target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HeightFieldData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preload_Shf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapPreloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadCollision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preload_Model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preload_AnimationModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preload_Structure.cpp
)
