# Robustness under bad input: the sanitizer build, the fuzz target and the
# leak checks.
#
#   BANDQR_SANITIZE  builds everything (host, modules, kernels, tests) with
#                    AddressSanitizer and UndefinedBehaviorSanitizer; the first
#                    error ends the process.
#   BANDQR_FUZZ      builds the libFuzzer target bandqr_fuzz (clang only) and
#                    implies BANDQR_SANITIZE.  Without it the same target is
#                    built as bandqr_fuzz_replay, which runs it on
#                    pseudo-random inputs with any compiler.
option(BANDQR_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
option(BANDQR_TSAN "Build everything with ThreadSanitizer (for the sweep's threads)" OFF)
option(BANDQR_FUZZ "Build the libFuzzer target (clang)" OFF)
set(BANDQR_FUZZ_RUNS 300000 CACHE STRING "Executions of the short fuzz run in the tests")
set(BANDQR_FUZZ_SECONDS 180 CACHE STRING "Time limit of the short fuzz run, in seconds")

if(BANDQR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BANDQR_FUZZ needs clang++ for libFuzzer")
  endif()
  set(BANDQR_SANITIZE ON)
endif()

# Every target of a directory and of its subdirectories.
function(bandqr_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    bandqr_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Compiles and links every target made so far with the given flags.
function(bandqr_instrument)
  bandqr_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS ${ARGN})
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS ${ARGN})
    endif()
  endforeach()
endfunction()

if(BANDQR_TSAN)
  if(BANDQR_SANITIZE)
    message(FATAL_ERROR "BANDQR_TSAN and BANDQR_SANITIZE exclude each other")
  endif()
  bandqr_instrument(-fsanitize=thread -fno-omit-frame-pointer)
endif()

if(BANDQR_SANITIZE)
  # The modules are loaded into the host's process, so host, modules and
  # tests must all carry the same instrumentation.  The targets made so far
  # get it here, the ones made later (benchmarks) from the directory.
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(BANDQR_FUZZ)
    # Coverage of the modules and the host guides the fuzzer, not only its
    # own code's.
    list(APPEND sanitizers -fsanitize=fuzzer-no-link)
  endif()
  bandqr_instrument(${sanitizers})
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})

  # clang links the sanitizer runtimes into executables only; a module finds
  # them in the process that loads it, so it cannot be linked with
  # --no-undefined.  (GCC links its shared runtimes into the modules.)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(module IN LISTS BANDQR_MODULES)
      get_target_property(options ${module} LINK_OPTIONS)
      list(REMOVE_ITEM options -Wl,--no-undefined)
      set_property(TARGET ${module} PROPERTY LINK_OPTIONS ${options})
    endforeach()
  endif()
endif()

enable_testing()

# The fuzz target: every module through the embedded host, judged against a
# model of the checks.
# fuzz/fuzzing.h maps its sources.
set(fuzz_sources fuzz/fuzzModules.cpp fuzz/call.cpp fuzz/decode.cpp fuzz/kernelModules.cpp
                 fuzz/choiceModel.cpp fuzz/choiceDecode.cpp fuzz/choiceOutputs.cpp fuzz/fuzzBidiagonalise.cpp
                 fuzz/fuzzHybridReport.cpp)
if(BANDQR_FUZZ)
  add_executable(bandqr_fuzz ${fuzz_sources})
  target_compile_options(bandqr_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(bandqr_fuzz PRIVATE -fsanitize=fuzzer)
  set(fuzz_target bandqr_fuzz)
else()
  add_executable(bandqr_fuzz_replay ${fuzz_sources} fuzz/replay.cpp)
  set(fuzz_target bandqr_fuzz_replay)
endif()
target_link_libraries(${fuzz_target} PRIVATE bandqr_sweep_reference bandqr_kernels bandqr_host)
target_compile_definitions(${fuzz_target} PRIVATE BANDQR_MODULE_DIR="${BANDQR_MODULE_DIR}"
  BANDQR_MODULE_SUFFIX="${CMAKE_SHARED_MODULE_SUFFIX}")
add_dependencies(${fuzz_target} bandqr_modules)
file(GLOB fuzz_seeds CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/corpus/*)

if(BANDQR_FUZZ)
  # A short run, bounded in executions and in time; the corpus it grows stays
  # in the build tree.
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz_short
    COMMAND bandqr_fuzz -seed=1 -runs=${BANDQR_FUZZ_RUNS} -max_total_time=${BANDQR_FUZZ_SECONDS}
            -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${CMAKE_BINARY_DIR}/
            ${corpus} ${CMAKE_SOURCE_DIR}/fuzz/corpus)
  set_tests_properties(fuzz_short PROPERTIES TIMEOUT 600)
else()
  add_test(NAME fuzz_replay COMMAND bandqr_fuzz_replay -random=30000 ${fuzz_seeds})
  # The sweeps' other SIMD paths too (by default they run the one the
  # dispatch chooses, AVX-512 where it pays); module and kernel take the
  # path from the environment alike.
  foreach(path scalar sse2 avx2)
    add_test(NAME fuzz_replay_${path} COMMAND bandqr_fuzz_replay -random=10000 -seed=2 ${fuzz_seeds})
    set_tests_properties(fuzz_replay_${path} PROPERTIES ENVIRONMENT BANDQR_SIMD=${path})
  endforeach()
endif()

# The modules in Octave: 10^5 failing and 10^5 succeeding calls leave the
# memory flat, and random calls raise only the modules' own messages; the
# toolbox functions take the options of the option table as it says; a
# sweep asked for many threads in a process of limited address space keeps
# its buffers within their budget or fails with its own error.
if(TARGET bandqr_octave AND NOT BANDQR_SANITIZE AND NOT BANDQR_TSAN)
  foreach(script memoryFlat randomCalls optionTable)
    add_test(NAME octave_${script}
      COMMAND ${BANDQR_OCTAVE_CLI} --norc --no-history --quiet --path ${BANDQR_OCTAVE_DIR}
              --path ${CMAKE_SOURCE_DIR}/toolbox ${CMAKE_SOURCE_DIR}/tests/octave/${script}.m)
    set_tests_properties(octave_${script} PROPERTIES TIMEOUT 900)
  endforeach()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_test(NAME octave_memoryBudget
      COMMAND sh -c "ulimit -v 1500000 && exec \"$0\" --norc --no-history --quiet --path \"$1\" --path \"$2\" \"$3\""
              ${BANDQR_OCTAVE_CLI} ${BANDQR_OCTAVE_DIR} ${CMAKE_SOURCE_DIR}/toolbox
              ${CMAKE_SOURCE_DIR}/tests/octave/memoryBudget.m)
    set_tests_properties(octave_memoryBudget PROPERTIES TIMEOUT 300)
  endif()
endif()
