# The modules in real MEX hosts.
#
# GNU Octave, when octave-cli and mkoctfile are found: the toolbox's own build
# script (toolbox/bandqr_build.m) compiles each module into
# ${CMAKE_BINARY_DIR}/octave, beside a copy of its help file, as part of the
# default build (target bandqr_octave); CTest runs the toolbox's tests
# (bandqr_test, from the build's toolbox folder, which packages.cmake writes:
# the toolbox with tests/toolbox/ and bench/toolbox/ added) against them.
# For other CMake code:
#   BANDQR_OCTAVE_CLI        the octave-cli program
#   BANDQR_OCTAVE_DIR        the folder of the modules built for Octave
#   BANDQR_TEST_TOOLBOX_DIR  the build's toolbox folder, tests and benchmarks
#                            included
#
# MATLAB, when found: matlab_add_mex builds the same modules, from the same
# sources, with the R2018a API, into ${CMAKE_BINARY_DIR}/matlab, each beside
# a copy of its help file (target bandqr_matlab), and CTest runs bandqr_test
# there in MATLAB (test matlab_bandqr_test), from the build's toolbox folder.
#
# Both read the module list that modules.cmake read from modules.txt.

set(BANDQR_TOOLBOX_DIR ${CMAKE_SOURCE_DIR}/toolbox)
set(BANDQR_TEST_TOOLBOX_DIR ${CMAKE_BINARY_DIR}/toolbox)

# Each module's sources, and the headers they may include: those of the
# folders of all listed sources.
set(bandqr_source_dirs "")
foreach(module IN LISTS BANDQR_MODULES)
  set(sources ${BANDQR_KERNEL_${module}} ${BANDQR_GATEWAY_${module}})
  foreach(lib IN LISTS BANDQR_USES_${module})
    list(APPEND sources ${BANDQR_LIBRARY_${lib}})
  endforeach()
  set(bandqr_sources_${module} ${sources})
  foreach(source IN LISTS sources)
    get_filename_component(dir ${source} DIRECTORY)
    list(APPEND bandqr_source_dirs ${dir})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES bandqr_source_dirs)
set(bandqr_headers "")
foreach(dir IN LISTS bandqr_source_dirs)
  file(GLOB headers ${dir}/*.h)
  list(APPEND bandqr_headers ${headers})
endforeach()

# A cross build has no Octave for its target: the build machine's would make
# modules for the build machine.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(BANDQR_OCTAVE_CLI octave-cli DOC "GNU Octave's command-line interpreter")
  find_program(BANDQR_MKOCTFILE mkoctfile DOC "GNU Octave's compiler driver (liboctave-dev)")
endif()
if(BANDQR_OCTAVE_CLI AND BANDQR_MKOCTFILE)
  set(BANDQR_OCTAVE_DIR ${CMAKE_BINARY_DIR}/octave)
  set(octave ${BANDQR_OCTAVE_CLI} --norc --no-history --quiet)
  set(outputs "")
  foreach(module IN LISTS BANDQR_MODULES)
    add_custom_command(
      OUTPUT ${BANDQR_OCTAVE_DIR}/${module}.mex ${BANDQR_OCTAVE_DIR}/${module}.m
      COMMAND ${octave} --eval
              "addpath('${BANDQR_TOOLBOX_DIR}'); bandqr_build('${BANDQR_OCTAVE_DIR}', {'${module}'})"
      DEPENDS ${bandqr_sources_${module}} ${bandqr_headers} ${CMAKE_SOURCE_DIR}/modules.txt
              ${BANDQR_TOOLBOX_DIR}/bandqr_build.m ${BANDQR_TOOLBOX_DIR}/private/bandqr_compile.m
              ${BANDQR_TOOLBOX_DIR}/${module}.m
      COMMENT "Building ${module} for Octave"
      VERBATIM)
    list(APPEND outputs ${BANDQR_OCTAVE_DIR}/${module}.mex)
  endforeach()
  add_custom_target(bandqr_octave ALL DEPENDS ${outputs})

  if(BANDQR_TESTS)
    add_test(NAME octave_bandqr_test
      COMMAND ${octave} --eval
              "addpath('${BANDQR_TEST_TOOLBOX_DIR}'); bandqr_test('${BANDQR_OCTAVE_DIR}')")
    set_tests_properties(octave_bandqr_test PROPERTIES TIMEOUT 300)
    # The sweep modules choose their SIMD path once per process, from
    # BANDQR_SIMD where it is set: the same suite on the other paths (a path
    # this processor does not run is ignored, and the default runs again),
    # AVX-512 where this machine has it whatever the dispatch's timing
    # chooses by default.
    set(octave_paths avx2 sse2 scalar)
    if(EXISTS /proc/cpuinfo)
      file(STRINGS /proc/cpuinfo avx512_flags REGEX "^flags.* avx512f" LIMIT_COUNT 1)
      if(avx512_flags)
        list(PREPEND octave_paths avx512)
      endif()
    endif()
    foreach(path IN LISTS octave_paths)
      add_test(NAME octave_bandqr_test_${path}
        COMMAND ${octave} --eval
                "addpath('${BANDQR_TEST_TOOLBOX_DIR}'); bandqr_test('${BANDQR_OCTAVE_DIR}')")
      set_tests_properties(octave_bandqr_test_${path} PROPERTIES TIMEOUT 300
        ENVIRONMENT BANDQR_SIMD=${path})
    endforeach()
    # The toolbox builds where its paths hold spaces.
    add_test(NAME octave_build_with_spaces
      COMMAND ${octave} --path ${BANDQR_TOOLBOX_DIR}
              ${CMAKE_SOURCE_DIR}/tests/octave/buildWithSpaces.m)
    set_tests_properties(octave_build_with_spaces PROPERTIES TIMEOUT 300)
    # The toolbox build hides every symbol but mexFunction.
    add_test(NAME octave_module_exports
      COMMAND ${CMAKE_COMMAND} -DMODULE_DIR=${BANDQR_OCTAVE_DIR} -DSUFFIX=.mex
              "-DMODULES=${BANDQR_MODULES}" -P ${CMAKE_SOURCE_DIR}/tests/check_exports.cmake)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
      set(octave_files "")
      foreach(module IN LISTS BANDQR_MODULES)
        list(APPEND octave_files ${BANDQR_OCTAVE_DIR}/${module}.mex)
      endforeach()
      add_test(NAME octave_modules_no_fma
        COMMAND ${CMAKE_COMMAND} "-DFILES=${octave_files}"
                -P ${CMAKE_SOURCE_DIR}/tests/check_no_fma.cmake)
    endif()
  endif()

  # The demo preset runs the Octave demo after the C++ one.
  if(NOT TARGET run-demo)
    add_custom_target(run-demo)
  endif()
  add_dependencies(run-demo bandqr_octave)
  add_custom_command(TARGET run-demo POST_BUILD
    COMMAND ${octave} --eval
            "addpath('${BANDQR_TOOLBOX_DIR}'); addpath('${BANDQR_OCTAVE_DIR}'); bandqr_demo('${CMAKE_BINARY_DIR}/bandqr_lcurve.png')"
    VERBATIM)
elseif(BANDQR_OCTAVE_CLI)
  message(STATUS "octave-cli found but not mkoctfile (liboctave-dev): no Octave build")
endif()

find_package(Matlab QUIET OPTIONAL_COMPONENTS MAIN_PROGRAM)
if(Matlab_FOUND)
  set(BANDQR_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)
  set(targets "")
  foreach(module IN LISTS BANDQR_MODULES)
    # matlab_add_mex lists the help file among the sources, and compilers
    # take a .m file for Objective-C: it is only copied.
    set_source_files_properties(${BANDQR_TOOLBOX_DIR}/${module}.m PROPERTIES HEADER_FILE_ONLY ON)
    matlab_add_mex(NAME ${module}_matlab MODULE R2018a OUTPUT_NAME ${module}
                   SRC ${bandqr_sources_${module}}
                   NO_IMPLICIT_LINK_TO_MATLAB_LIBRARIES LINK_TO Matlab::mex Matlab::mx
                   DOCUMENTATION ${BANDQR_TOOLBOX_DIR}/${module}.m)
    target_include_directories(${module}_matlab PRIVATE ${bandqr_source_dirs})
    # MATLAB's own headers are not held to our warning flags.
    target_include_directories(${module}_matlab SYSTEM PRIVATE ${Matlab_INCLUDE_DIRS})
    # A generator expression keeps multi-configuration generators (Visual
    # Studio, Xcode) from adding a folder per configuration.
    set_target_properties(${module}_matlab PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY $<1:${BANDQR_MATLAB_DIR}> RUNTIME_OUTPUT_DIRECTORY $<1:${BANDQR_MATLAB_DIR}>)
    list(APPEND targets ${module}_matlab)
  endforeach()
  add_custom_target(bandqr_matlab ALL DEPENDS ${targets})

  # No fused multiply-add in what mex made (with MSVC as with gcc or clang).
  if(BANDQR_TESTS AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set(matlab_files "")
    foreach(target IN LISTS targets)
      list(APPEND matlab_files $<TARGET_FILE:${target}>)
    endforeach()
    add_test(NAME matlab_modules_no_fma
      COMMAND ${CMAKE_COMMAND} "-DFILES=${matlab_files}" -P ${CMAKE_SOURCE_DIR}/tests/check_no_fma.cmake)
  endif()

  # The command runs inside try/catch: an error (bandqr_test raises one on
  # any failed check) exits MATLAB with status 1.
  if(BANDQR_TESTS AND Matlab_MAIN_PROGRAM)
    matlab_add_unit_test(NAME matlab_bandqr_test
      UNITTEST_FILE ${BANDQR_TEST_TOOLBOX_DIR}/bandqr_test.m
      CUSTOM_TEST_COMMAND "bandqr_test('${BANDQR_MATLAB_DIR}')"
      TIMEOUT 600)
  endif()
endif()
