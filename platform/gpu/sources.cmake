target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Gpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NullGpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBlob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBlobWriter.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/gl/gl.cmake)
