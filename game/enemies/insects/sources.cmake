target_sources(game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InsectBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantAnt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantAnt_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantAnt_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantBee.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantBee_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantBeeVolley.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantSpider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiantSpider_Ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragonSmall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpiderNet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nephila.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nephila_Ai.cpp
)
