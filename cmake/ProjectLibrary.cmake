# project_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#                 [TEST_DEPS <targets...>] [BENCH_DEPS <targets...>]
#                 [EXTRA_SOURCES <files...>]
#                 [TEST_PROPERTIES <ctest properties...>]
#                 [SERIAL_TESTS <Suite.Test...>]
#                 [SHARED_PROCESS_SUITES <Suite...>]
#                 [CHILD_TESTS <Suite.Test...>]
#                 [UNITY_EXCLUDE <tests/file.cpp...>])
#
# One directory, one library: sources from src/ and its folders (.cpp, .c and
# .S, plus EXTRA_SOURCES), public headers from include/, GoogleTest cases from
# tests/ (one binary per library) and benchmarks from bench/ (one binary per
# library). A library without sources is an INTERFACE library of its headers.
# Each library is also reachable as project::<name>; every dependency named
# must be a target (checked by project_check_dependencies), and every other
# project library whose headers it includes must be named (DEPS or
# PRIVATE_DEPS; TEST_DEPS and BENCH_DEPS for its tests and benchmarks:
# checked by the IncludeBoundaries test).
# SERIAL_TESTS names the tests whose premise is a wall-clock cadence: ctest
# runs each of them with no other test at the same time.
# Each test runs in a process of its own, except the tests of
# SHARED_PROCESS_SUITES: one process, and one ctest test, per suite. There the
# start of the process (sanitizer runtime, the GL driver, the first context)
# costs far more than a test; the suite's tests must hold when run one after
# another, and a test that needs a fresh process stays in a suite of its own.
# CHILD_TESTS are helpers a test runs in a child process of its own binary
# (with the environment that gives them their premise): ctest does not run
# them by themselves.
# The test sources of a library compile in batches (unity build,
# PROJECT_TEST_UNITY): the headers they share are parsed once per batch.
# UNITY_EXCLUDE names the test files that cannot share a batch and compile on
# their own.
# Designated initializers that leave members to their defaults are the point
# of designated initializers; g++ 12 still warns about them.
set(PROJECT_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

function(project_apply_flags target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX,C>:${PROJECT_WARNINGS}>)
endfunction()

# project_serial_tests(<name> <Suite.Test...>): ctest runs each of the listed
# tests of <name>-tests with no other test at the same time. For tests added
# to a library's test binary outside its project_library call.
function(project_serial_tests name)
  # The tests exist only once ctest has listed them: their properties are set
  # by a script ctest reads after the listing.
  set(_serial "${CMAKE_CURRENT_BINARY_DIR}/${name}-serial-tests.cmake")
  file(WRITE "${_serial}" "set_tests_properties(${ARGN} PROPERTIES RUN_SERIAL TRUE)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_serial}")
endfunction()

function(project_library name)
  cmake_parse_arguments(PL "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS;EXTRA_SOURCES;TEST_PROPERTIES;SERIAL_TESTS;SHARED_PROCESS_SUITES;CHILD_TESTS;UNITY_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/*.c"
       "${CMAKE_CURRENT_SOURCE_DIR}/src/*.S")
  list(APPEND _sources ${PL_EXTRA_SOURCES})
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} PUBLIC ${PL_DEPS} PRIVATE ${PL_PRIVATE_DEPS})
    project_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} INTERFACE ${PL_DEPS})
  endif()
  add_library(project::${name} ALIAS ${name})
  set_property(GLOBAL APPEND PROPERTY PROJECT_LIBRARY_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY PROJECT_DECLARED_DEPENDENCIES ${PL_DEPS} ${PL_PRIVATE_DEPS})
  if(PROJECT_TESTS)
    set_property(GLOBAL APPEND PROPERTY PROJECT_DECLARED_DEPENDENCIES ${PL_TEST_DEPS})
  endif()
  if(PROJECT_BENCH)
    set_property(GLOBAL APPEND PROPERTY PROJECT_DECLARED_DEPENDENCIES ${PL_BENCH_DEPS})
  endif()

  if(PROJECT_TESTS)
    file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(_tests)
      add_executable(${name}-tests ${_tests})
      target_link_libraries(${name}-tests PRIVATE ${name} ${PL_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}-tests PRIVATE
        PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        LIBRARY_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
      project_apply_flags(${name}-tests)
      if(PROJECT_TEST_UNITY)
        set_target_properties(${name}-tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                              UNITY_BUILD_BATCH_SIZE ${PROJECT_TEST_UNITY_BATCH})
        list(TRANSFORM PL_UNITY_EXCLUDE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
        foreach(file IN LISTS PL_UNITY_EXCLUDE)
          if(NOT file IN_LIST _tests)
            message(FATAL_ERROR "project_library(${name}): UNITY_EXCLUDE names no test source: ${file}")
          endif()
        endforeach()
        if(PL_UNITY_EXCLUDE)
          set_source_files_properties(${PL_UNITY_EXCLUDE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
      if(TARGET project-test-pch)
        target_precompile_headers(${name}-tests REUSE_FROM project-test-pch)
        if(CCACHE_PROGRAM)
          target_compile_options(${name}-tests PRIVATE -fpch-preprocess)
        endif()
      endif()
      foreach(test IN LISTS PL_SERIAL_TESTS)
        string(REGEX REPLACE "\\..*" "" _suite "${test}")
        if(_suite IN_LIST PL_SHARED_PROCESS_SUITES)
          message(FATAL_ERROR "project_library(${name}): ${test} runs alone (SERIAL_TESTS), so its suite cannot share a process")
        endif()
      endforeach()
      set(_not_alone ${PL_CHILD_TESTS})
      foreach(suite IN LISTS PL_SHARED_PROCESS_SUITES)
        list(APPEND _not_alone "${suite}.*")
      endforeach()
      set(_filter)
      if(_not_alone)
        list(JOIN _not_alone ":" _filter)
        set(_filter "-${_filter}")
      endif()
      # Listing the tests runs the binary when ctest starts; on a busy machine
      # that can take longer than the default five seconds.
      gtest_discover_tests(${name}-tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${_filter}"
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES ENVIRONMENT "PROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${PL_TEST_PROPERTIES})
      list(JOIN PL_CHILD_TESTS ":" _children)
      foreach(suite IN LISTS PL_SHARED_PROCESS_SUITES)
        add_test(NAME "${suite}.*" COMMAND ${name}-tests "--gtest_filter=${suite}.*-${_children}"
                 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        # A misspelt suite would run nothing and pass.
        set_tests_properties("${suite}.*" PROPERTIES ENVIRONMENT "PROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                             FAIL_REGULAR_EXPRESSION "Running 0 tests" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                             ${PL_TEST_PROPERTIES})
      endforeach()
      if(PL_SERIAL_TESTS)
        project_serial_tests(${name} ${PL_SERIAL_TESTS})
      endif()
    endif()
  endif()

  if(PROJECT_BENCH)
    file(GLOB _benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
    if(_benches)
      add_executable(${name}-bench ${_benches})
      target_link_libraries(${name}-bench PRIVATE ${name} ${PL_BENCH_DEPS} benchmark::benchmark_main)
      project_apply_flags(${name}-bench)
    endif()
  endif()
endfunction()

# A misspelt dependency would otherwise become a bare "-l<name>" link flag and
# fail late, or not at all; every name given to project_library must be a
# target once all directories are read.
function(project_check_dependencies)
  get_property(_deps GLOBAL PROPERTY PROJECT_DECLARED_DEPENDENCIES)
  list(REMOVE_DUPLICATES _deps)
  foreach(dep IN LISTS _deps)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "project_library: dependency '${dep}' is no target (see cmake/Dependencies.cmake)")
    endif()
  endforeach()
endfunction()
