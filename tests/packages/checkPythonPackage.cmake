# The Python package as users install it: from a clean clone of the
# repository (its committed HEAD) with pip, Debian's packages and no index,
# into a fresh virtual environment on PYTHON (with its site packages, where
# numpy, scipy, dask and matplotlib are); then its tests run there, against
# the installed package and the C++ results of the fixture program (the
# test's environment names it).  A wheel is built the same way, holds the
# extension and the metadata with the licence in its dist-info, and installs
# into a second environment; an sdist, built from the clone, holds the C++
# sources it needs and installs from a folder of its own into a third.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -P checkPythonPackage.cmake
cmake_minimum_required(VERSION 3.25)
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)
find_program(GIT git REQUIRED)
run("git rev-parse" ${GIT} -C ${SOURCE_DIR} rev-parse HEAD)
string(STRIP "${output}" head)
set(clone ${WORK_DIR}/clone)
run("git clone" ${GIT} clone --quiet --no-hardlinks ${SOURCE_DIR} ${clone})
run("git checkout" ${GIT} -C ${clone} checkout --quiet ${head})
message(STATUS "a clean clone of ${head}")

set(pip_options --no-build-isolation --no-index --quiet)
foreach(env venv venv-wheel venv-sdist)
  run("python -m venv ${env}" ${PYTHON} -m venv --system-site-packages ${WORK_DIR}/${env})
endforeach()
set(python ${WORK_DIR}/venv/bin/python)
run("pip install ./python" ${python} -m pip install ${pip_options} ${clone}/python)
run("pip show bandqr" ${python} -m pip show bandqr)
if(NOT output MATCHES "Version: ${VERSION}\n" OR NOT output MATCHES "License: BSD-3-Clause\n"
   OR NOT output MATCHES "Author: the bandqr developers\n")
  message(FATAL_ERROR "the installed package's metadata:\n${output}")
endif()

run("pip wheel ./python" ${python} -m pip wheel ${pip_options} --no-deps -w ${WORK_DIR}/wheels ${clone}/python)
file(GLOB wheels ${WORK_DIR}/wheels/bandqr-${VERSION}-*.whl)
list(LENGTH wheels count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one wheel bandqr-${VERSION}-*.whl, found: ${wheels}")
endif()
run("listing the wheel" ${python} -m zipfile -l ${wheels})
foreach(member "bandqr/_core[.]" "bandqr/py[.]typed" "bandqr/__init__[.]py" "bandqr-${VERSION}[.]dist-info/METADATA"
               "bandqr-${VERSION}[.]dist-info/LICENSE")
  if(NOT output MATCHES "${member}")
    message(FATAL_ERROR "the wheel holds no ${member}:\n${output}")
  endif()
endforeach()
set(wheel_python ${WORK_DIR}/venv-wheel/bin/python)
run("pip install the wheel" ${wheel_python} -m pip install ${pip_options} --no-deps ${wheels})
# (No semicolon in the code: run() passes its arguments on as a list.)
run("importing the wheel's package" ${wheel_python} -c
    "import bandqr\nprint(bandqr.__version__, bandqr.factor_upper([3.0], [], 4.0).g[0])")
if(NOT output STREQUAL "${VERSION} -5.0\n")
  message(FATAL_ERROR "the wheel's package: ${output}")
endif()

# The sdist, from the clone, unpacked and built in a folder with nothing else.
run("building the sdist" ${python} -m build --sdist --no-isolation -o ${WORK_DIR}/sdist ${clone}/python)
file(GLOB sdists ${WORK_DIR}/sdist/bandqr-${VERSION}.tar.gz)
if(NOT sdists)
  message(FATAL_ERROR "expected the sdist bandqr-${VERSION}.tar.gz in ${WORK_DIR}/sdist")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/empty)
file(COPY ${sdists} DESTINATION ${WORK_DIR}/empty)
set(sdist_python ${WORK_DIR}/venv-sdist/bin/python)
execute_process(COMMAND ${sdist_python} -m pip install ${pip_options} bandqr-${VERSION}.tar.gz
                WORKING_DIRECTORY ${WORK_DIR}/empty RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the sdist from an empty folder failed (${rc}):\n${out}\n${err}")
endif()
run("importing the sdist's package" ${sdist_python} -c
    "import bandqr\nprint(bandqr.__version__, bandqr.factor_upper([3.0], [], 4.0).g[0])")
if(NOT output STREQUAL "${VERSION} -5.0\n")
  message(FATAL_ERROR "the sdist's package: ${output}")
endif()

# Run from a folder of its own, so that only the installed bandqr can be
# imported.
execute_process(COMMAND ${python} -m pytest -q -p no:cacheprovider ${clone}/python/tests
                WORKING_DIRECTORY ${WORK_DIR}/run RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the package's tests failed against the installed package (${rc})")
endif()
execute_process(COMMAND ${python} -c "import bandqr._core as c\nprint(c.__file__)"
                WORKING_DIRECTORY ${WORK_DIR}/run OUTPUT_VARIABLE extension OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT extension MATCHES "^${WORK_DIR}/venv/")
  message(FATAL_ERROR "the tests' folder imports bandqr from '${extension}', not from the installed package")
endif()
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFILES=${extension}
                  -P ${CMAKE_CURRENT_LIST_DIR}/../check_no_fma.cmake RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed extension holds fused multiply-adds")
  endif()
endif()
message(STATUS "bandqr ${VERSION} installed from a clean clone, its wheel and sdist built and installed, its tests passed")
