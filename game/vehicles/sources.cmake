target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupportCraft.cpp
)
