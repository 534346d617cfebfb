# One CTest test per GoogleTest suite of a test binary, found when CTest
# runs (like gtest_discover_tests' PRE_TEST mode, by --gtest_list_tests).
# Each test runs the binary once with --gtest_filter=<suite>.*: a process
# per suite instead of one per test, since each start of a sanitized binary
# (shadow memory, the globals' red zones, the leak check at exit) costs a
# good part of a second. CTest names are "<prefix>.<suite>".
#
# Each suite's COST (CTest starts the costliest first, so that no long suite
# is left to run alone at the end of a parallel run) is its measured time
# from COST_FILE (lines "<ctest name> <seconds>", written by
# scripts/test-costs from a finished run), or DEFAULT_COST for a suite the
# list does not hold yet. Once CTest has timed a run in a build folder, its
# own figures replace these.
#
# The suites that use the build's shared sample data set (SAMPLE_DATA_DIR,
# written by the fixture test SAMPLE_DATA_FIXTURE first) require that fixture
# and get its folder in VEXARA_TEST_SAMPLEDATA, and those that use the set
# with the logo movie (MOVIE_SAMPLE_DATA_DIR, MOVIE_SAMPLE_DATA_FIXTURE;
# WriteMovieSampleDataFromCache) likewise in VEXARA_TEST_SAMPLEDATA_MOVIE:
# those of the binary's sources
# (SOURCES, relative ones below SOURCE_DIR) that take it
# (tests/support/SampleDataCache.h), themselves or through the tests' headers. Found from
# the sources each time the binary is rebuilt; a suite missed here still runs,
# writing the set itself (SampleDataCache.h). The other suites do not wait.
#
# Included by the generated include file of each binary; run by CTest.

# [ and ] in the listing (parameter values) would group CMake list items.
function(_vexara_suite_listing_lines out text)
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_vexara_bracket out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

# Sets out to TRUE when file takes the shared set (calls
# WriteSampleDataFromCache or reads its variable; with `kind` "Movie" the set
# with the movie: WriteMovieSampleDataFromCache), itself or through the
# tests' headers it includes ("tests/..." from the root, or a name beside the
# file). SampleDataCache.h, which only defines them, does not count: a binary
# that uses only its own copy (WriteSampleDataBesideBinary) does not wait.
# Each file is read once per CTest run.
function(_vexara_reaches_sample_data out file root kind)
  get_property(known GLOBAL PROPERTY "_vexara_sample_data${kind}:${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "_vexara_sample_data${kind}:${file}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that headers including each other end.
  set_property(GLOBAL PROPERTY "_vexara_sample_data${kind}:${file}" FALSE)
  set(takes "Write${kind}SampleDataFromCache|kShared${kind}SampleDataVariable")
  set(result FALSE)
  if(EXISTS "${file}" AND NOT file STREQUAL "${root}/tests/support/SampleDataCache.h")
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${file}" lines
         REGEX "${takes}|^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "${takes}")
        set(result TRUE)
        break()
      endif()
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^tests/")
        set(path "${root}/${header}")
      elseif(NOT header MATCHES "/")
        set(path "${folder}/${header}")
      else()
        continue()
      endif()
      _vexara_reaches_sample_data(reaches "${path}" "${root}" "${kind}")
      if(reaches)
        set(result TRUE)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "_vexara_sample_data${kind}:${file}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The GoogleTest suite names (TEST, TEST_F, TEST_P, TYPED_TEST...) of those
# sources that reach the sample data set (of `kind`, as above).
function(_vexara_sample_data_suites out sources source_dir root kind)
  set(suites "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    _vexara_reaches_sample_data(reaches "${source}" "${root}" "${kind}")
    if(reaches)
      file(STRINGS "${source}" lines REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z0-9_]+")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\3" suite "${line}")
        list(APPEND suites "${suite}")
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} "${suites}" PARENT_SCOPE)
endfunction()

# vexara_suite_tests_impl(EXECUTABLE exe PREFIX p CTEST_FILE f TIMEOUT s
#                         WORKING_DIRECTORY d [COST_FILE f] [DEFAULT_COST s]
#                         [ENVIRONMENT var=value ...]
#                         [SAMPLE_DATA_DIR d SAMPLE_DATA_FIXTURE name
#                          MOVIE_SAMPLE_DATA_DIR d MOVIE_SAMPLE_DATA_FIXTURE name SOURCE_ROOT r
#                          SOURCE_DIR d SOURCES source ...] PROPERTIES name value ...)
function(vexara_suite_tests_impl)
  cmake_parse_arguments(ARG ""
    "EXECUTABLE;PREFIX;CTEST_FILE;TIMEOUT;WORKING_DIRECTORY;COST_FILE;DEFAULT_COST;SAMPLE_DATA_DIR;SAMPLE_DATA_FIXTURE;MOVIE_SAMPLE_DATA_DIR;MOVIE_SAMPLE_DATA_FIXTURE;SOURCE_ROOT;SOURCE_DIR"
    "ENVIRONMENT;PROPERTIES;SOURCES" ${ARGN})
  if(NOT ARG_DEFAULT_COST)
    set(ARG_DEFAULT_COST 0)
  endif()
  # Only this binary's lines of the list are kept.
  if(ARG_COST_FILE AND EXISTS "${ARG_COST_FILE}")
    file(STRINGS "${ARG_COST_FILE}" cost_lines REGEX "^${ARG_PREFIX}\\.[^ ]+ [0-9.]+$")
    foreach(cost_line IN LISTS cost_lines)
      string(REPLACE " " ";" cost_pair "${cost_line}")
      list(GET cost_pair 0 cost_name)
      list(GET cost_pair 1 cost_value)
      set("cost_of_${cost_name}" "${cost_value}")
    endforeach()
  endif()
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                  TIMEOUT ${ARG_TIMEOUT}
                  OUTPUT_VARIABLE output
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${output}")
  endif()
  _vexara_suite_listing_lines(lines "${output}")

  # RESOURCE_LOCK is kept apart: the display suites add a lock of their own.
  set(properties "")
  set(locks "")
  set(next_is_lock FALSE)
  foreach(item IN LISTS ARG_PROPERTIES)
    if(next_is_lock)
      list(APPEND locks "${item}")
      set(next_is_lock FALSE)
    elseif(item STREQUAL "RESOURCE_LOCK")
      set(next_is_lock TRUE)
    else()
      _vexara_bracket(quoted "${item}")
      string(APPEND properties " ${quoted}")
    endif()
  endforeach()
  set(sample_data_suites "")
  set(movie_sample_data_suites "")
  set(sample_data_variable "")
  if(ARG_SAMPLE_DATA_DIR AND ARG_SAMPLE_DATA_FIXTURE)
    _vexara_sample_data_suites(sample_data_suites "${ARG_SOURCES}" "${ARG_SOURCE_DIR}" "${ARG_SOURCE_ROOT}" "")
    # Set but empty for the others: a suite that takes the set after all
    # says so (SampleDataCache.h) and writes it itself.
    set(sample_data_variable "VEXARA_TEST_SAMPLEDATA=")
  endif()
  if(ARG_MOVIE_SAMPLE_DATA_DIR AND ARG_MOVIE_SAMPLE_DATA_FIXTURE)
    _vexara_sample_data_suites(movie_sample_data_suites "${ARG_SOURCES}" "${ARG_SOURCE_DIR}" "${ARG_SOURCE_ROOT}" Movie)
  endif()
  _vexara_bracket(exe "${ARG_EXECUTABLE}")
  _vexara_bracket(dir "${ARG_WORKING_DIRECTORY}")

  set(script "")
  set(suites "")
  set(suite "")
  set(count 0)
  # A suite line ends the previous suite; a suite whose tests are all
  # disabled (or that is disabled itself) gets no CTest test.
  foreach(line IN LISTS lines ITEMS "zz_end_of_listing_zz.")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      # The match is kept first: the checks below overwrite CMAKE_MATCH_1.
      set(next "${CMAKE_MATCH_1}")
      if(NOT suite STREQUAL "" AND count GREATER 0 AND NOT suite MATCHES "(^|/)DISABLED_")
        _vexara_bracket(name "${ARG_PREFIX}.${suite}")
        _vexara_bracket(filter "--gtest_filter=${suite}.*")
        set(cost "${ARG_DEFAULT_COST}")
        if(DEFINED "cost_of_${ARG_PREFIX}.${suite}")
          set(cost "${cost_of_${ARG_PREFIX}.${suite}}")
        endif()
        # "Instance/Suite" (TEST_P) and "Suite/0" (TYPED_TEST) are named by
        # their fixture's suite in the sources.
        set(environment ${ARG_ENVIRONMENT})
        set(sample_data "${sample_data_variable}")
        set(fixtures "")
        string(REPLACE "/" ";" suite_parts "${suite}")
        # (list(FIND): CTest reads this file without the policies of IN_LIST.)
        foreach(part IN LISTS suite_parts)
          list(FIND sample_data_suites "${part}" found)
          if(found GREATER -1)
            set(sample_data "VEXARA_TEST_SAMPLEDATA=${ARG_SAMPLE_DATA_DIR}")
            list(APPEND fixtures "${ARG_SAMPLE_DATA_FIXTURE}")
          endif()
          list(FIND movie_sample_data_suites "${part}" found)
          if(found GREATER -1)
            list(APPEND environment "VEXARA_TEST_SAMPLEDATA_MOVIE=${ARG_MOVIE_SAMPLE_DATA_DIR}")
            list(APPEND fixtures "${ARG_MOVIE_SAMPLE_DATA_FIXTURE}")
          endif()
        endforeach()
        list(APPEND environment ${sample_data})
        list(REMOVE_DUPLICATES environment)
        list(REMOVE_DUPLICATES fixtures)
        set(suite_properties "${properties}")
        if(environment)
          _vexara_bracket(quoted "${environment}")
          string(APPEND suite_properties " ENVIRONMENT ${quoted}")
        endif()
        # The suites named *DisplayTest open windows on the run's display
        # (scripts/test runs the tests under a virtual X server) one at a
        # time: the keyboard suites type into the focused window. Every other
        # suite runs without a display, whatever the run was started under,
        # so that it behaves as it does on a machine with none.
        set(suite_locks "${locks}")
        if(suite MATCHES "DisplayTest$")
          list(APPEND suite_locks virtual_display)
        else()
          string(APPEND suite_properties " ENVIRONMENT_MODIFICATION [==[DISPLAY=unset:;WAYLAND_DISPLAY=unset:]==]")
        endif()
        if(suite_locks)
          _vexara_bracket(quoted "${suite_locks}")
          string(APPEND suite_properties " RESOURCE_LOCK ${quoted}")
        endif()
        if(fixtures)
          _vexara_bracket(quoted "${fixtures}")
          string(APPEND suite_properties " FIXTURES_REQUIRED ${quoted}")
        endif()
        string(APPEND script "add_test(${name} ${exe} ${filter})\n")
        string(APPEND script "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir} COST ${cost}${suite_properties})\n")
        list(APPEND suites "${ARG_PREFIX}.${suite}")
      endif()
      set(suite "${next}")
      set(count 0)
    elseif(line MATCHES "^  [A-Za-z0-9_/]" AND NOT line MATCHES "^  DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
