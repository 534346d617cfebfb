# The motherships and their parts.
target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_Actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_PartsBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_PanelBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_Generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_BigCannon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_Cannon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_Panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother301_Hatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_Muzzle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_WeakPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_BigCannon01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_FinalCannon01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_Panel01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_GunBatteryBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UfoMother401_GunBattery.cpp
)
