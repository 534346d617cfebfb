vexara_add_test(test_framework_app PREFIX framework TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FrameTimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SigninManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameworkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationRendererTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FullscreenDisplayTest.cpp
  LIBS framework)
# The sample-data start-up test needs the builder, which a build may leave out.
# It runs in the main pass only: under the thread sanitizer it took 76 s
# (7 s in the main pass), each of its tests writing the whole data set on one
# thread first, and the program started on sample data with its threads is
# covered there by the program tests of test_devtools.
if(TARGET sampledata)
  vexara_add_test_sources(test_framework_app ${CMAKE_CURRENT_LIST_DIR}/SampleDataTest.cpp)
  target_link_libraries(test_framework_app PRIVATE sampledata)
endif()
# The game program itself, run as a child process on a private X server in
# a folder of sample data, and two of them headless meeting through the
# local store. Its path is given relative to the test binary's
# folder, so that the compile does not depend on where the tree lies.
if(TARGET sampledata)
  find_package(X11 REQUIRED)
  vexara_add_test(test_framework_program PREFIX framework
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramStoreTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/OnlineSyncProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlineMissionProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlineTitleProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlinePictureProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlineMembersProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlineVehicleLeaveProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ChatTypingProgramTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ProgramUserFilesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OnlineTrustProgramTest.cpp
    LIBS X11::X11 sampledata platform)
  file(RELATIVE_PATH program_from_test ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR}/app/vexara)
  target_compile_definitions(test_framework_program PRIVATE VEXARA_PROGRAM_FROM_TEST="${program_from_test}")
  add_dependencies(test_framework_program vexara)
endif()
