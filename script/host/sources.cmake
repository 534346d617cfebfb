target_sources(script PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScriptContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptContextManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptSourceScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptString.cpp
)
# Debian builds the script library inside its own namespace.
target_compile_definitions(script PUBLIC AS_USE_NAMESPACE)
target_link_libraries(script PUBLIC angelscript angelscript-addon)
