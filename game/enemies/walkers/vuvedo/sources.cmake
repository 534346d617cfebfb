target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Vuvedo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vuvedo_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuvedoFoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuvedoFootParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuvedoFootParts_Beam.cpp
)
