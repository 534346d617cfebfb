target_sources(devtools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TestSceneObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LodCapture.cpp
)
