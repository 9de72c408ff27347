# Helpers every module folder uses: one static library a module, tests beside it,
# benchmarks in bench/, libFuzzer targets in fuzz/.

set(DROVAK_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)

# drovak_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Defines the static library drovak_<name>. DEPS are linked PUBLIC (their headers
# show in this module's headers), PRIVATE_DEPS only inside (third-party libraries
# of platform/). The repository root is on the include path of every module.
# Without tests a library is built only for the programs that link it.
function(drovak_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(drovak_${name} STATIC ${M_SOURCES})
  if(NOT DROVAK_TESTS)
    set_target_properties(drovak_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(drovak_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(M_DEPS)
    target_link_libraries(drovak_${name} PUBLIC ${M_DEPS})
  endif()
  if(M_PRIVATE_DEPS)
    target_link_libraries(drovak_${name} PRIVATE ${M_PRIVATE_DEPS})
  endif()
endfunction()

# drovak_test(<name> SOURCES ... LIBS ... [ENV ...] [FILTER <gtest filter>])
# One GoogleTest program a call, run by CTest headless with its own
# configuration home and scratch folder (DROVAK_TEST_TMP, read through
# testing/scratch.h); the tests of a tree share one cache folder
# (XDG_CACHE_HOME), so the cars' antenna tables are built once a tree and the
# user's own cache is left alone. ENV adds NAME=value pairs to the test's
# environment; FILTER limits the entry to the program's tests it matches
# (drovak_test_part adds entries for the others).
function(drovak_test name)
  if(NOT DROVAK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "FILTER" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(T_FILTER)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=${T_FILTER})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  _drovak_test_properties(${name} "${T_ENV}")
endfunction()

# drovak_test_part(<name> <program> <gtest filter> [ENV ...])
# One more CTest entry for the tests of a drovak_test program that match the
# filter, with its own folders as drovak_test gives them: long end-to-end
# tests of one program then run side by side.
function(drovak_test_part name program filter)
  if(NOT DROVAK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
  _drovak_test_properties(${name} "${T_ENV}")
endfunction()

function(_drovak_test_properties name env)
  set(tmp ${DROVAK_TEST_TMP}/${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;DROVAK_HEADLESS=1;DROVAK_CONFIG_HOME=${tmp}/config;XDG_CACHE_HOME=${DROVAK_TEST_TMP}/xdg-cache;DROVAK_TEST_TMP=${tmp};DROVAK_SOURCE_DIR=${CMAKE_SOURCE_DIR};DROVAK_BINARY_DIR=${CMAKE_BINARY_DIR};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${env}")
endfunction()

# drovak_bench(<name> SOURCES ... LIBS ...)
# One Google Benchmark program a call; scripts/run-benches.sh runs them all.
function(drovak_bench name)
  if(NOT DROVAK_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY DROVAK_BENCHES ${name})
endfunction()

# drovak_fuzz(<name> SOURCES ... SEEDS ... LIBS ...)
# Builds fuzz_<name> (libFuzzer, from SOURCES) and seeds_<name> (from SEEDS),
# a program that writes the seed corpus with the project's own writers into the
# folder it is given; its files go through testing/seedfiles.h.
# CTest runs a short pass over the seeds; `make fuzz` runs each target longer.
function(drovak_fuzz name)
  if(NOT DROVAK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;SEEDS;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_executable(seeds_${name} ${F_SEEDS})
  target_link_libraries(seeds_${name} PRIVATE ${F_LIBS} drovak_testing_seedfiles)
  add_dependencies(drovak_fuzz_all fuzz_${name} seeds_${name})
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzz.sh $<TARGET_FILE:seeds_${name}> $<TARGET_FILE:fuzz_${name}> ${corpus})
  # No TIMEOUT here: it would cut `make fuzz` short; run-fuzz.sh bounds itself.
  set_tests_properties(fuzz_${name} PROPERTIES
    ENVIRONMENT "DROVAK_HEADLESS=1;SDL_VIDEODRIVER=offscreen")
  set_property(GLOBAL APPEND PROPERTY DROVAK_FUZZERS ${name})
endfunction()

# drovak_program_exports(<target>)
# A program that loads the shared game library (the game, and the tests and
# benchmarks that run it in-process) exports what the library calls back:
# the game program's export list.
function(drovak_program_exports target)
  set(list ${CMAKE_SOURCE_DIR}/apps/drovak/drovak.dynlist)
  target_link_options(${target} PRIVATE "-Wl,--dynamic-list=${list}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()

# drovak_check_links(<folder>)
# A drovak_ name that no module defines would pass the configure step as a plain
# -l flag and fail only at link time, or a module would silently go missing:
# every target under <folder> is checked once all folders are read.
function(drovak_check_links dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(libs ${t} LINK_LIBRARIES)
    foreach(lib ${libs})
      if(lib MATCHES "^drovak_" AND NOT TARGET ${lib})
        message(FATAL_ERROR "${t} links ${lib}, which no module defines")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    drovak_check_links(${sub})
  endforeach()
endfunction()

# drovak_game_program(<target> [NO_RIG])
# A test or benchmark that runs the game in-process: the game program built
# first (building it writes the demo data the run reads) with its shared
# library, the program's export list, and the in-process rig of
# testing/gamerig.h (drovak_testing_game) linked in. NO_RIG leaves the rig out,
# for a program that loads the game on its own.
function(drovak_game_program target)
  if(NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(G "NO_RIG" "" "" ${ARGN})
  if(NOT G_NO_RIG)
    target_link_libraries(${target} PRIVATE drovak_testing_game)
  endif()
  add_dependencies(${target} drovak)
  drovak_program_exports(${target})
  if(TARGET vekgame20)
    add_dependencies(${target} vekgame20)
  endif()
endfunction()

# drovak_game_test(<name> [NO_RIG] SOURCES ... [LIBS ...] [ENV ...] [FILTER ...])
# A drovak_test that runs the game in-process, set up as drovak_game_program.
function(drovak_game_test name)
  cmake_parse_arguments(G "NO_RIG" "" "" ${ARGN})
  drovak_test(${name} ${G_UNPARSED_ARGUMENTS})
  if(G_NO_RIG)
    drovak_game_program(${name} NO_RIG)
  else()
    drovak_game_program(${name})
  endif()
endfunction()
