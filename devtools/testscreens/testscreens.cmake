target_sources(devtools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WeaponTextTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSoldierSelect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiWeaponSelect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ui3DTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiLoadingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiFadeScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestScreenFactories.cpp
)
