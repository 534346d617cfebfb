# The headquarters screens and the equipment screens on the dialogs' rig:
# main pass only, in the UI framework's binary.
vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/HqScreensTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HqEquipmentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HqStatusColourArmourTest.cpp)
# The colour screens' sample models on the null GPU backend.
if(TARGET sampledata)
  vexara_add_test_sources(test_ui_framework ${CMAKE_CURRENT_LIST_DIR}/HqColourModelsTest.cpp)
endif()
