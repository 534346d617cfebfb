target_sources(devtools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TestSceneObjects.cpp
)
