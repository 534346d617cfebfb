vexara_add_test(test_platform_os PREFIX platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OsTest.cpp
  LIBS platform)
# The crash-log test looks for a function name of this binary in the backtrace.
set_target_properties(test_platform_os PROPERTIES ENABLE_EXPORTS ON)
