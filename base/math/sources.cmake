set(_vexara_math_sources
  ${CMAKE_CURRENT_LIST_DIR}/Vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quaternion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rotation.cpp
)
target_sources(base PRIVATE ${_vexara_math_sources})
# Online peers must compute the same bits: no fused multiply-add may merge the
# written roundings, whatever the target processor offers.
set_source_files_properties(${_vexara_math_sources} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
unset(_vexara_math_sources)
