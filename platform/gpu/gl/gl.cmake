# The OpenGL backend of the GPU layer: GL through libepoxy, contexts from EGL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXARA_EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_library(VEXARA_EGL_LIBRARY EGL REQUIRED)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GlContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlSwapChain.cpp
)
target_link_libraries(platform PUBLIC PkgConfig::VEXARA_EPOXY ${VEXARA_EGL_LIBRARY})
