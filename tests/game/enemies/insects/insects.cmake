vexara_add_test(test_game_insects PREFIX game
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InsectBaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GiantAntTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GiantAntNetworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GiantBeeVolleyTest.cpp
  LIBS game datakit)
# The sample data's ant, bee, spider and dragons; the ant against the rifle's rounds and a soldier.
# The sample data's ant, bee, spider, small dragon and large spider with its web; the ant against the rifle's rounds and a soldier.
if(TARGET sampledata)
  target_sources(test_game_insects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SampleAntTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/GiantBeeTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/GiantBeeNetworkTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/GiantSpiderTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/GiantSpiderNetworkTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonSmallTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonSmallAiTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonBigTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonBigAiTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonBigNetworkTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/DragonSmallNetworkTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/SpiderWebTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/NephilaNetworkTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/../walkers/Monster501Test.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/../walkers/RarariTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/../walkers/VuvedoTest.cpp)
  target_link_libraries(test_game_insects PRIVATE sampledata)
endif()
# A crowd of the sample data's ants stepped with one and with two workers in
# every pool; under the thread sanitizer too (the pools' and the world
# helpers' threads).
if(TARGET sampledata)
  vexara_add_test(test_game_crowd PREFIX game TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrowdWorkersTest.cpp
    LIBS game datakit sampledata)
endif()
