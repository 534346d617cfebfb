target_sources(flow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GenericJobQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveDataStorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveDataJobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveStartup.cpp
)
# The cipher of the save files (Debian libcrypto++-dev).
target_link_libraries(flow PRIVATE crypto++)
