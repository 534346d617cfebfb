vexara_add_test(test_platform_store PREFIX platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StoreClientTest.cpp
  LIBS platform)
# The wire's layout needs no second thread.
vexara_add_test_sources(test_platform_store ${CMAKE_CURRENT_LIST_DIR}/StoreWireTest.cpp)
