target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase_Online.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleBase_Contact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DummyVehicleRider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupportCraft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleSeHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigidBodyContactSelfDamage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyFrameVehicleCollisionFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleWeaponAim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleShotRecoil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehiclePosEmitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleEffectTaskManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VehicleSampleCar.cpp
)
