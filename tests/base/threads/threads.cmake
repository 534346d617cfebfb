vexara_add_test(test_base_threads PREFIX base TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HandOverEventTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SimpleJobQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitRingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LockedRefTest.cpp
  LIBS base)
