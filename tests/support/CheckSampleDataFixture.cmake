# cmake -DCTEST=<ctest> -DBUILD=<build folder> -DFIXTURE=<name>
#       -DREQUIRED=<suite,...> -DNOT_REQUIRED=<suite,...> -P CheckSampleDataFixture.cmake
# Checks, from CTest's own listing of the build's tests, that the suites
# known to take the shared sample data set require its fixture (the sources'
# scan in SuiteTests.cmake found them, through the rigs' headers too) and
# that the others named do not wait for it.

# CTest writes the log of a run (Testing/Temporary/LastTest.log, each test's
# time; scripts/build-times reads it) in the folder whose tests it lists, and
# a listing there would overwrite the log of the run this check belongs to:
# the listing runs in a copy of the build's test files, which name the same
# tests. One copy per fixture: the checks of the two fixtures run at once, and
# one must not remove the copy the other is listing.
set(LISTING "${BUILD}/Testing/fixture-listing-${FIXTURE}")
file(REMOVE_RECURSE "${LISTING}")
file(GLOB_RECURSE test_files RELATIVE "${BUILD}" "${BUILD}/CTestTestfile.cmake" "${BUILD}/*/CTestTestfile.cmake")
foreach(test_file IN LISTS test_files)
  if(NOT test_file MATCHES "^Testing/")
    configure_file("${BUILD}/${test_file}" "${LISTING}/${test_file}" COPYONLY)
  endif()
endforeach()

# Sets out to TRUE when the test `name` requires FIXTURE; fails when the
# build has no such test.
function(requires_fixture out name)
  string(REPLACE "." "\\." pattern "${name}")
  execute_process(COMMAND "${CTEST}" --show-only=json-v1 -R "^${pattern}$" WORKING_DIRECTORY "${LISTING}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "CheckSampleDataFixture: ctest --show-only failed (${result})")
  endif()
  set(${out} FALSE PARENT_SCOPE)
  string(JSON count LENGTH "${listing}" tests)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON test_name GET "${listing}" tests ${index} name)
      if(test_name STREQUAL name)
        string(JSON properties GET "${listing}" tests ${index} properties)
        string(JSON property_count LENGTH "${properties}")
        math(EXPR property_last "${property_count} - 1")
        foreach(property RANGE ${property_last})
          string(JSON property_name GET "${properties}" ${property} name)
          if(property_name STREQUAL "FIXTURES_REQUIRED")
            string(JSON value GET "${properties}" ${property} value)
            if(value MATCHES "\"${FIXTURE}\"")
              set(${out} TRUE PARENT_SCOPE)
            endif()
          endif()
        endforeach()
        return()
      endif()
    endforeach()
  endif()
  message("CheckSampleDataFixture: ${name} is not a test of ${BUILD}")
  set(${out} MISSING PARENT_SCOPE)
endfunction()

set(failures 0)
string(REPLACE "," ";" REQUIRED "${REQUIRED}")
string(REPLACE "," ";" NOT_REQUIRED "${NOT_REQUIRED}")
foreach(name IN LISTS REQUIRED)
  requires_fixture(requires "${name}")
  if(NOT requires STREQUAL "TRUE")
    message("CheckSampleDataFixture: ${name} takes the sample data set but does not require ${FIXTURE}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(name IN LISTS NOT_REQUIRED)
  requires_fixture(requires "${name}")
  if(NOT requires STREQUAL "FALSE")
    message("CheckSampleDataFixture: ${name} waits for ${FIXTURE} without taking the set")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "CheckSampleDataFixture: ${failures} wrong")
endif()
message("CheckSampleDataFixture: every suite named waits for ${FIXTURE} exactly when it takes the set")
