target_sources(map PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MapNetworkLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_AnimationModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Structure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Shf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Trees.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_AnyObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_Shf_GrowTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_CrashModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObject_FixedCrashModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapDestoryEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapObjectStartup.cpp
)
