# Installs the kernels from BUILD_DIR into an empty prefix under WORK_DIR,
# then configures, builds and runs the program in PROJECT_DIR against that
# prefix alone, asking for VERSION; and checks that a version the install
# does not provide is refused.
#   cmake -DBUILD_DIR=... -DPROJECT_DIR=... -DWORK_DIR=... -DVERSION=...
#         -DGENERATOR=... -DCXX=... -P checkConsumer.cmake
cmake_minimum_required(VERSION 3.25)
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
string(REPLACE ";" "\n  " listing "${installed}")
message(STATUS "installed:\n  ${listing}")

# No other package registry or prefix may help: only the fresh install.
set(configure ${CMAKE_COMMAND} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
run("configuring the consumer" ${configure} -S ${PROJECT_DIR} -B ${WORK_DIR}/build -DBANDQR_VERSION=${VERSION})
run("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("running the consumer" ${WORK_DIR}/build/consumer)

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${VERSION})
math(EXPR next "${CMAKE_MATCH_2} + 1")
set(newer ${CMAKE_MATCH_1}.${next})
execute_process(COMMAND ${configure} -S ${PROJECT_DIR} -B ${WORK_DIR}/build-newer -DBANDQR_VERSION=${newer}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "bandqr")
  message(FATAL_ERROR "find_package(bandqr ${newer}) was not refused by version ${VERSION}:\n${out}${err}")
endif()
message(STATUS "find_package(bandqr ${newer}) refused, as it must be")
