# Fails if a kernel or library source of modules.txt, compiled by clang with
# contraction on and FMA instructions available (as Apple's clang, and MSVC
# before Visual Studio 2022, would contract without a flag), holds a fused
# multiply-add: the sources must turn contraction off themselves (the
# pragmas of rotation.h, subst.h, batch.h, scaledNorm.h), not only the build
# flags.  x86-64, read with objdump -d.
# PENDING lists sources (relative to the root, separated by commas) whose
# owners are adding the pragmas: their fused multiply-adds are reported, not
# failed.
#   cmake -DCXX=clang++ -DMODULES_TXT=... -DHOST_INCLUDE=... -DWORK=... [-DPENDING=...]
#         -P check_source_contraction.cmake
cmake_minimum_required(VERSION 3.25)
find_program(OBJDUMP objdump REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules.cmake)
get_filename_component(root ${MODULES_TXT} DIRECTORY)
string(REPLACE "," ";" PENDING "${PENDING}")
bandqr_read_modules(${MODULES_TXT})
# The kernels and the libraries but the gateways' helpers (mex: no
# arithmetic); the include path of every listed folder, as bandqr_build has.
set(sources ${BANDQR_KERNELS})
set(all ${BANDQR_KERNELS})
foreach(lib IN LISTS BANDQR_LIBRARIES)
  list(APPEND all ${BANDQR_LIBRARY_${lib}})
  if(NOT lib STREQUAL "mex")
    list(APPEND sources ${BANDQR_LIBRARY_${lib}})
  endif()
endforeach()
foreach(module IN LISTS BANDQR_MODULES)
  list(APPEND all ${BANDQR_GATEWAY_${module}})
endforeach()
bandqr_folders_of(folders ${all})
list(TRANSFORM folders PREPEND -I)
list(REMOVE_DUPLICATES sources)
file(MAKE_DIRECTORY ${WORK})
set(total 0)
set(failures "")
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${CXX} -std=c++17 -O2 -mavx2 -mfma -ffp-contract=on ${folders} -I${HOST_INCLUDE}
                          -c ${source} -o ${WORK}/${name}.o
                  RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${source} does not compile with ${CXX}:\n${errors}")
  endif()
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${WORK}/${name}.o OUTPUT_VARIABLE code)
  string(REGEX MATCHALL "[ \t]vfn?m(add|sub)[a-z0-9]*[ \t]" fused "${code}")
  list(LENGTH fused count)
  file(RELATIVE_PATH relative ${root} ${source})
  if(count GREATER 0 AND relative IN_LIST PENDING)
    message(WARNING "pending: ${relative}: ${count} fused multiply-adds with contraction left to the compiler")
  elseif(count GREATER 0)
    list(APPEND failures "${relative}: ${count} fused multiply-adds with contraction left to the compiler")
  else()
    math(EXPR total "${total} + 1")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${total} kernel and library sources fuse nothing with contraction on in ${CXX}")
