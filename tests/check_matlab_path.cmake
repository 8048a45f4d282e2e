# Fails unless the sources of modules.txt compile (-fsyntax-only, warnings
# as errors) with MATLAB_MEX_FILE defined, as MATLAB's mex defines it and
# Octave's does not: the MATLAB-only code paths, against the embedded host's
# mex.h and tests/cross/matlabApi.h for the rest of MATLAB's API.
#   cmake -DCXX=g++ -DMODULES_TXT=... -DHOST_INCLUDE=... -P check_matlab_path.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules.cmake)
get_filename_component(root ${MODULES_TXT} DIRECTORY)
bandqr_read_modules(${MODULES_TXT})
set(all ${BANDQR_KERNELS})
foreach(lib IN LISTS BANDQR_LIBRARIES)
  list(APPEND all ${BANDQR_LIBRARY_${lib}})
endforeach()
foreach(module IN LISTS BANDQR_MODULES)
  list(APPEND all ${BANDQR_GATEWAY_${module}})
endforeach()
list(REMOVE_DUPLICATES all)
set(includes -I${HOST_INCLUDE})
foreach(source IN LISTS all)
  get_filename_component(folder ${source} DIRECTORY)
  list(APPEND includes -I${folder})
endforeach()
list(REMOVE_DUPLICATES includes)
set(failed "")
foreach(source IN LISTS all)
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -ffp-contract=off -Wall -Wextra -Werror
                          -DMATLAB_MEX_FILE ${includes} -include ${CMAKE_CURRENT_LIST_DIR}/cross/matlabApi.h
                          ${source}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message("${out}")
    list(APPEND failed ${source})
  endif()
endforeach()
list(LENGTH all count)
if(failed)
  message(FATAL_ERROR "with MATLAB_MEX_FILE these do not compile: ${failed}")
endif()
message(STATUS "${count} sources compile with MATLAB_MEX_FILE")
