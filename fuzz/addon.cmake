# The add-on configuration's checks and reading, from the add-on sources
# alone (the file system and store calls come from base and platform).
vexara_add_fuzz(fuzz_addon
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AddonConfigFuzz.cpp ${PROJECT_SOURCE_DIR}/flow/store/AddonManager.cpp
          ${PROJECT_SOURCE_DIR}/flow/save/FileCipher.cpp
  LIBS base platform datakit crypto++)
