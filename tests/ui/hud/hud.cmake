# The soldier HUD: the widget bases' geometry and helpers, the builder's
# order over soldiers made from kit-written files, and the armour gauge,
# the reload gauge, the prompt, the radar, the sight and the follower bars
# drawn on the null GPU backend; the weapon panels and the vehicle weapon
# gauge.
vexara_add_test(test_ui_hud PREFIX ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HudBaseTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SoldierHudTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HudGaugesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HudRadarTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HudWeaponPanelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HudOnlineWidgetsTest.cpp
  LIBS ui datakit)
