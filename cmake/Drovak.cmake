# Helpers every module folder uses: one static library a module, tests beside it,
# benchmarks in bench/, libFuzzer targets in fuzz/.

set(DROVAK_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)

# drovak_module(<name> SOURCES ... [DEPS ...] [PUBLIC_INCLUDE dir])
# Defines drovak_<name>; the repository root is on the include path of every module.
function(drovak_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(drovak_${name} STATIC ${M_SOURCES})
  target_include_directories(drovak_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(M_DEPS)
    target_link_libraries(drovak_${name} PUBLIC ${M_DEPS})
  endif()
  if(M_PRIVATE_DEPS)
    target_link_libraries(drovak_${name} PRIVATE ${M_PRIVATE_DEPS})
  endif()
endfunction()

# drovak_test(<name> SOURCES ... LIBS ... [ENV ...])
# One GoogleTest program a call, run by CTest headless with its own
# configuration home and scratch folder.
function(drovak_test name)
  if(NOT DROVAK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set(tmp ${DROVAK_TEST_TMP}/${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;DROVAK_HEADLESS=1;DROVAK_CONFIG_HOME=${tmp}/config;DROVAK_TEST_TMP=${tmp};DROVAK_SOURCE_DIR=${CMAKE_SOURCE_DIR};DROVAK_BINARY_DIR=${CMAKE_BINARY_DIR};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENV}")
endfunction()

# drovak_bench(<name> SOURCES ... LIBS ...)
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
# Builds fuzz_<name> (libFuzzer) and seeds_<name>, a program that writes the
# seed corpus with the project's own writers into the folder it is given.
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
  target_link_libraries(seeds_${name} PRIVATE ${F_LIBS})
  add_dependencies(drovak_fuzz_all fuzz_${name} seeds_${name})
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzz.sh $<TARGET_FILE:seeds_${name}> $<TARGET_FILE:fuzz_${name}> ${corpus})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "DROVAK_HEADLESS=1;SDL_VIDEODRIVER=offscreen")
  set_property(GLOBAL APPEND PROPERTY DROVAK_FUZZERS ${name})
endfunction()
