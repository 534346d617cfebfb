vexara_add_fuzz(fuzz_sync_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncRecordsFuzz.cpp LIBS game)
