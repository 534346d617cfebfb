target_sources(script PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EventFactors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FactorBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionCast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionCastNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionControlNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionFlowNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionGroupNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionFactorNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RmpaManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissionWorldNatives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RmpaRecords.cpp
)
