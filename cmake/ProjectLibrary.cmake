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

# project_path_from_tests(<var> <absolute path>): <path> relative to the folder
# of this directory's test binary, which plat::testing::beside_test_binary
# turns back into a path at run time. Compile flags that name a folder of the
# clone would differ from clone to clone, and so would miss the compiler
# cache for every test source of a clone in another folder.
function(project_path_from_tests var path)
  file(RELATIVE_PATH _relative "${CMAKE_CURRENT_BINARY_DIR}" "${path}")
  if(_relative STREQUAL "")
    set(_relative ".")  # the test binary's own folder
  endif()
  set(${var} "${_relative}" PARENT_SCOPE)
endfunction()

# project_program_from_tests(<var> <target>): the file <target> builds (a
# program, or a module a test loads), relative to the folder of this
# directory's test binary.
function(project_program_from_tests var target)
  get_target_property(_folder ${target} BINARY_DIR)
  project_path_from_tests(_relative "${_folder}")
  set(${var} "${_relative}/$<TARGET_FILE_NAME:${target}>" PARENT_SCOPE)
endfunction()

# project_unity_batches(<var> <target> <sources> <excluded>): replaces the
# test sources in <var> by batches of PROJECT_TEST_UNITY_BATCH sources, each
# a generated file that includes them by their path inside the library
# ("tests/x_test.cpp", found through the library's folder on the include
# path), plus the <excluded> ones (paths relative to the library), which
# compile on their own. The generated files name no folder of the clone, so
# they are the same, and hit the compiler cache, in every clone.
function(project_unity_batches var target sources excluded)
  foreach(file IN LISTS excluded)
    if(NOT "${CMAKE_CURRENT_SOURCE_DIR}/${file}" IN_LIST sources)
      message(FATAL_ERROR "project_library: UNITY_EXCLUDE of ${target} names no test source: ${file}")
    endif()
  endforeach()
  set(_result)
  set(_batched)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH _inside "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
    if(_inside IN_LIST excluded)
      list(APPEND _result "${source}")
    else()
      list(APPEND _batched "${_inside}")
    endif()
  endforeach()
  list(LENGTH _batched _count)
  set(_first 0)
  while(_first LESS _count)
    list(SUBLIST _batched ${_first} ${PROJECT_TEST_UNITY_BATCH} _batch)
    list(TRANSFORM _batch REPLACE "^(.+)$" "#include \"\\1\"")
    list(JOIN _batch "\n" _content)
    math(EXPR _number "${_first} / ${PROJECT_TEST_UNITY_BATCH}")
    set(_file "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${_number}.cpp")
    # Rewritten only when its content changes, so a configure rebuilds nothing.
    file(CONFIGURE OUTPUT "${_file}" CONTENT "${_content}\n" @ONLY)
    list(APPEND _result "${_file}")
    math(EXPR _first "${_first} + ${PROJECT_TEST_UNITY_BATCH}")
  endwhile()
  set(${var} ${_result} PARENT_SCOPE)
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
      set(_test_sources ${_tests})
      if(PROJECT_TEST_UNITY)
        project_unity_batches(_test_sources ${name}-tests "${_tests}" "${PL_UNITY_EXCLUDE}")
      endif()
      add_executable(${name}-tests ${_test_sources})
      # Where the unity batches find the sources they include.
      target_include_directories(${name}-tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
      target_link_libraries(${name}-tests PRIVATE ${name} ${PL_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      # The library's own folder, relative to the test binary's (see
      # project_path_from_tests).
      project_path_from_tests(_library_source "${CMAKE_CURRENT_SOURCE_DIR}")
      target_compile_definitions(${name}-tests PRIVATE LIBRARY_SOURCE_DIR="${_library_source}")
      project_apply_flags(${name}-tests)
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
        PROPERTIES ${PL_TEST_PROPERTIES})
      list(JOIN PL_CHILD_TESTS ":" _children)
      foreach(suite IN LISTS PL_SHARED_PROCESS_SUITES)
        add_test(NAME "${suite}.*" COMMAND ${name}-tests "--gtest_filter=${suite}.*-${_children}"
                 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        # A misspelt suite would run nothing and pass.
        set_tests_properties("${suite}.*" PROPERTIES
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
