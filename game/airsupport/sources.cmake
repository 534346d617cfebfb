target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TransporterBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transporter_Container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transporter_Formation.cpp
)
