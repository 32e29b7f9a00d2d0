# Helpers that keep every folder's CMakeLists short: one library per folder
# from all sources in it, one test program per folder, one benchmark per file.

set(TVK_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# The first target compiles the precompiled header and every later one reuses
# it: all of them share the compiler flags that decide whether a precompiled
# header fits (definitions that differ, such as QT_GUI_LIB, do not reach its
# headers). The compiler warns (-Winvalid-pch) when one does not fit.
function(tvk_use_pch target)
  get_property(donor GLOBAL PROPERTY TVK_PCH_DONOR)
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/tvk_pch.h)
    set_property(GLOBAL PROPERTY TVK_PCH_DONOR ${target})
  endif()
endfunction()

# tvk_library(<name> [DEPS <targets>...]) builds the library from every .cpp/.h
# below the current folder.
function(tvk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder whose work has not started yet still offers its target, so
    # that the layering is fixed before the code arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TVK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tvk_use_pch(${name})
endfunction()

# tvk_tests(<folder-name> DEPS <targets>... [GUI | GL]) builds tests/<folder>
# into one program and registers every test case with CTest. GUI programs run
# their widgets offscreen, GL programs on the X server (the 3D view). ENV sets
# one or two environment variables (NAME=value) for every test of the program.
function(tvk_tests name)
  cmake_parse_arguments(ARG "GUI;GL" "" "DEPS;ENV" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(exe tvk_test_${name})
  add_executable(${exe} ${srcs})
  target_compile_options(${exe} PRIVATE ${TVK_WARNINGS})
  if(ARG_GL)
    target_link_libraries(${exe} PRIVATE tvk_test_main_gl)
  elseif(ARG_GUI)
    target_link_libraries(${exe} PRIVATE tvk_test_main_gui)
  else()
    target_link_libraries(${exe} PRIVATE tvk_test_main)
  endif()
  target_link_libraries(${exe} PRIVATE tvk_testsupport ${ARG_DEPS})
  tvk_use_pch(${exe})
  # The discovered tests' properties cannot carry a list: the second variable
  # goes in through the environment modification.
  set(env)
  list(LENGTH ARG_ENV env_count)
  if(env_count GREATER 2)
    message(FATAL_ERROR "tvk_tests: at most two ENV variables")
  endif()
  if(env_count GREATER 0)
    list(GET ARG_ENV 0 first)
    set(env ENVIRONMENT ${first})
  endif()
  if(env_count EQUAL 2)
    list(GET ARG_ENV 1 second)
    string(REPLACE "=" "=set:" second "${second}")
    list(APPEND env ENVIRONMENT_MODIFICATION ${second})
  endif()
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} TIMEOUT 300 ${env})
endfunction()

# Tarvik's users run under a German locale, whose decimal comma the C
# library's conversions take once the application object has set the locale
# from the environment. tvk_german_tests(<folder-name> <test pattern>...
# [EXCEPT <test pattern>...]) runs the tests of a test program that match
# (gtest patterns such as "Suite.*") a second time under it, named with the
# suffix ".de_DE"; the test fixture "german_locale" makes the locale in
# TVK_GERMAN_LOCALE_DIR where the system has none.
set(TVK_GERMAN_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
function(tvk_german_tests name)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  string(JOIN ":" filter ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_EXCEPT)
    string(JOIN ":" except ${ARG_EXCEPT})
    string(APPEND filter "-${except}")
  endif()
  gtest_discover_tests(tvk_test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER ${filter} TEST_SUFFIX .de_DE
    EXTRA_ARGS --german-locale=${TVK_GERMAN_LOCALE_DIR}
    PROPERTIES LABELS de_DE TIMEOUT 300 FIXTURES_REQUIRED german_locale)
endfunction()

# tvk_test_paths(<target> NAME=value...) writes the paths a test program needs
# into a header of its own, "tests/TestPaths.h", included only by the files that
# use them: as compiler definitions they would give every file of the program
# another command line in each checkout, and the compiler cache would serve
# none of them to a second checkout. Values may hold generator expressions.
function(tvk_test_paths target)
  set(content "#pragma once\n")
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} key)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${pair}" ${from} -1 value)
    string(APPEND content "#define ${key} \"${value}\"\n")
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/paths/${target})
  file(GENERATE OUTPUT ${dir}/tests/TestPaths.h CONTENT "${content}")
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
