vexara_add_test(test_map_objects PREFIX map
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectCreationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectCrashModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectStructureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectAnimationModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapDestoryEffectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapObjectTreesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreeRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShfGrowthTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShfGrassGrowthTest.cpp
  LIBS map datakit)
