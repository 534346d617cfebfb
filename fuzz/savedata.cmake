# The storage's own sources only: the save reader needs nothing of the game.
vexara_add_fuzz(fuzz_savedata
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveDataFuzz.cpp ${PROJECT_SOURCE_DIR}/flow/save/SaveDataStorage.cpp
          ${PROJECT_SOURCE_DIR}/flow/save/FileCipher.cpp
  LIBS base platform crypto++)
