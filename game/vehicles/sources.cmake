target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase_Online.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase_Contact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HavokCarBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleCarBasic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleEffectManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelEffectManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DummyVehicleRider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupportCraft.cpp
)
