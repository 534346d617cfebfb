target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CollisionFileWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/RagdollBindingWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapCollisionWriter.cpp)
