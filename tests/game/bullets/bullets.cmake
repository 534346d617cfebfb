# Under the thread sanitizer: the bullet system's workers and the bullets drawn
# on the render thread. The bullet kinds step on the main thread (no workers)
# and run in the main pass only.
vexara_add_test(test_game_bullets PREFIX game TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BulletMtSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SolidBulletGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MuzzleDrawTest.cpp
  LIBS game datakit)
vexara_add_test_sources(test_game_bullets
    ${CMAKE_CURRENT_LIST_DIR}/BulletFlightTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BulletSweepTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlowHit01Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BulletNetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SolidBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AcidBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlameBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AcidBulletGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MuzzleFlashTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShellCaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NeedleBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BeamBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaserBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EnergyBulletGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RocketBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChildBulletEmitterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MissileBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrenadeBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrenadeBulletGlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClusterBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NapalmBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmokeCandleBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaserVariantsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlasmaBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HomingLaserTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BombBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DecoyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SentryGunTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BarrierBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TargetMarkerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SupportUnitTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpiderStringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LightningBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PileBunkerBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShieldBashBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShockWaveBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SlashWaveBulletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveBulletGlTest.cpp)
