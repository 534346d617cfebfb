vexara_add_test(test_game_weapons PREFIX game TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WeaponBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponFireTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponReloadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponSecondaryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponLockonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeaponVehicleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayerCameraOverlayTest.cpp
  LIBS game datakit)
