# The save reader, from flow's storage sources (the fuzz program links flow
# for other targets anyway; a second copy of its sources would clash).
vexara_add_fuzz(fuzz_savedata SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveDataFuzz.cpp LIBS base platform flow)
