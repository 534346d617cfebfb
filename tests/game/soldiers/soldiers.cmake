vexara_add_test(test_game_soldiers PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HumanBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HumanInputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HumanAnimationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HumanHitsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HumanCaptureTest.cpp
  LIBS game datakit)
# The vehicles with their riders, effects and sounds run on the animation
# and physics worker pools: those suites run under the thread sanitizer too.
vexara_add_test(test_game_soldierbase PREFIX game TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HumanRideTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/SeManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleContactTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleWeaponAimTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleEffectTaskTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/HavokCarBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleGroundEffectsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleTankTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleCarsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleWalkRoboTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vehicles/VehicleHelicopterTest.cpp
  LIBS game datakit)
vexara_add_test_sources(test_game_soldierbase
    ${CMAKE_CURRENT_LIST_DIR}/SoldierBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoldierPlayersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoldierGuardTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoldierNetworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/WeaponNetworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/ShootWeaponTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/HomingShootTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/WeaponAimLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/LaserMarkerTest.cpp)
vexara_add_test(test_game_weaponkinds PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/weapons/GatlingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/PileBankerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weapons/SwingThrowTest.cpp
  LIBS game datakit)
