target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DebugSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Module_Console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneProfileSink.cpp
)
