# What MATLAB and Octave users install, made from the tree by one command:
#
#   toolbox-folder  ${CMAKE_BINARY_DIR}/release/bandqr/ and
#                   ${CMAKE_BINARY_DIR}/bandqr-<version>.zip, which unpacks to
#                   a folder bandqr/: the self-contained toolbox folder of a
#                   release, named as MATLAB's ver and verLessThan look for it
#                   (Contents.m with its Version line).  The m-files
#                   and LICENSE at the top; in private/ the private m-files,
#                   modules.txt, VERSION, and every source of every library
#                   and module of modules.txt with the headers of their
#                   folders.  No test, linter or benchmark: they live in
#                   tests/toolbox/ and bench/toolbox/ (see below).  No
#                   compiled module: bandqr_build compiles into
#                   the folder itself, wherever it has been copied, one file
#                   per platform (.mexa64, .mexmaci64, .mexmaca64, .mexw64).
#   octave-package  ${CMAKE_BINARY_DIR}/bandqr-<version>.tar.gz for pkg
#                   install: DESCRIPTION, COPYING, INDEX, the same folder as
#                   inst/, and src/Makefile, which builds the modules with
#                   bandqr_build into inst/ beside their help files.
#   Python          python/, which pip installs from a clone of the tree.
#
# The build's toolbox folder, ${CMAKE_BINARY_DIR}/toolbox/ (target
# bandqr_toolbox, part of the default build; BANDQR_TEST_TOOLBOX_DIR): the
# release folder with the toolbox's tests and benchmarks added, the m-files
# of tests/toolbox/ and bench/toolbox/ at the top and their private/ files in
# private/ (where the tests reach the toolbox's private functions, in MATLAB
# as in Octave), and the C++ sources of bench/ (bandqr_bench's extra
# modules) in private/bench/.  bandqr_test, the benchmarks and the Python
# tests' Octave runs use it; toolbox-tests.txt lists what it adds.
#
# With BANDQR_PACKAGE_TESTS the tests install the packages as users do
# (label package; see tests/packages), check that they hold none of the
# files the build's toolbox folder adds, and add those to the installed
# folder to run the tests there.
set(BANDQR_RELEASE bandqr-${PROJECT_VERSION})
set(BANDQR_RELEASE_FOLDER ${CMAKE_BINARY_DIR}/release/bandqr)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/release)

# The folder's files, as "source|path in the folder" entries.
file(GLOB toolbox_mfiles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolbox/*.m)
file(GLOB toolbox_private CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolbox/private/*.m)
set(sources ${BANDQR_KERNELS})
foreach(lib IN LISTS BANDQR_LIBRARIES)
  list(APPEND sources ${BANDQR_LIBRARY_${lib}})
endforeach()
foreach(module IN LISTS BANDQR_MODULES)
  list(APPEND sources ${BANDQR_GATEWAY_${module}})
endforeach()
bandqr_folders_of(folders ${sources})
foreach(folder IN LISTS folders)
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  list(APPEND sources ${headers})
endforeach()
list(APPEND sources ${CMAKE_SOURCE_DIR}/modules.txt ${CMAKE_SOURCE_DIR}/VERSION)
list(REMOVE_DUPLICATES sources)

set(BANDQR_FOLDER_FILES "")
set(entries "")
foreach(file IN LISTS toolbox_mfiles ITEMS ${CMAKE_SOURCE_DIR}/LICENSE)
  get_filename_component(name ${file} NAME)
  list(APPEND entries "${file}|${name}")
endforeach()
foreach(file IN LISTS toolbox_private)
  get_filename_component(name ${file} NAME)
  list(APPEND entries "${file}|private/${name}")
endforeach()
foreach(file IN LISTS sources)
  file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${file})
  list(APPEND entries "${file}|private/${path}")
endforeach()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "\\|.*" "" file "${entry}")
  list(APPEND BANDQR_FOLDER_FILES ${file})
endforeach()
string(REPLACE ";" "\n" manifest "${entries}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/toolbox-folder.txt CONTENT "${manifest}\n")

# What the build's toolbox folder adds to the release folder.
set(test_entries "")
set(BANDQR_TEST_FILES "")
foreach(folder IN ITEMS tests/toolbox bench/toolbox)
  file(GLOB mfiles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.m)
  file(GLOB private CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/private/*.m)
  foreach(file IN LISTS mfiles)
    get_filename_component(name ${file} NAME)
    list(APPEND test_entries "${file}|${name}")
  endforeach()
  foreach(file IN LISTS private)
    get_filename_component(name ${file} NAME)
    list(APPEND test_entries "${file}|private/${name}")
  endforeach()
endforeach()
file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)
foreach(file IN LISTS bench_sources)
  get_filename_component(name ${file} NAME)
  list(APPEND test_entries "${file}|private/bench/${name}")
endforeach()
set(release_paths "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\|" "" path "${entry}")
  list(APPEND release_paths ${path})
endforeach()
foreach(entry IN LISTS test_entries)
  string(REGEX REPLACE "\\|.*" "" file "${entry}")
  string(REGEX REPLACE ".*\\|" "" path "${entry}")
  if(path IN_LIST release_paths)
    message(FATAL_ERROR "${file} would replace the toolbox's own ${path} in the build's toolbox folder")
  endif()
  list(APPEND release_paths ${path})
  list(APPEND BANDQR_TEST_FILES ${file})
endforeach()
string(REPLACE ";" "\n" manifest "${test_entries}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/toolbox-tests.txt CONTENT "${manifest}\n")
string(REPLACE ";" "\n" manifest "${entries};${test_entries}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/toolbox-build.txt CONTENT "${manifest}\n")

# cmake -D... must come before -P.
set(stage ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/toolbox-folder.txt -DVERSION=${PROJECT_VERSION}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR})
set(stage_script -P ${CMAKE_SOURCE_DIR}/cmake/stageToolbox.cmake)
set(stage_depends ${BANDQR_FOLDER_FILES} ${CMAKE_BINARY_DIR}/toolbox-folder.txt
    ${CMAKE_SOURCE_DIR}/cmake/stageToolbox.cmake ${CMAKE_SOURCE_DIR}/cmake/releaseDate.cmake)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.zip
  COMMAND ${stage} -DDESTINATION=${BANDQR_RELEASE_FOLDER} ${stage_script}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.zip --format=zip bandqr
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/release
  DEPENDS ${stage_depends}
  COMMENT "Writing the toolbox folder release/bandqr/ and ${BANDQR_RELEASE}.zip"
  VERBATIM)
add_custom_target(toolbox-folder DEPENDS ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.zip)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/toolbox.stamp
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/toolbox-build.txt -DVERSION=${PROJECT_VERSION}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DDESTINATION=${BANDQR_TEST_TOOLBOX_DIR} ${stage_script}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/toolbox.stamp
  DEPENDS ${stage_depends} ${BANDQR_TEST_FILES} ${CMAKE_BINARY_DIR}/toolbox-build.txt
  COMMENT "Writing the build's toolbox folder toolbox/, with the tests and benchmarks"
  VERBATIM)
add_custom_target(bandqr_toolbox ALL DEPENDS ${CMAKE_BINARY_DIR}/toolbox.stamp)

# The release folder's list holds no test, linter or benchmark file; with
# BANDQR_PACKAGE_TESTS the zip and the Octave package are listed too.
if(BANDQR_TESTS OR BANDQR_PACKAGE_TESTS)
  add_test(NAME release_contents
    COMMAND ${CMAKE_COMMAND} -DTESTS=${CMAKE_BINARY_DIR}/toolbox-tests.txt
            -DMANIFEST=${CMAKE_BINARY_DIR}/toolbox-folder.txt
            -P ${CMAKE_SOURCE_DIR}/tests/check_release_contents.cmake)
endif()

set(package_dir ${CMAKE_BINARY_DIR}/octave-package/${BANDQR_RELEASE})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.tar.gz
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/octave-package
  COMMAND ${stage} -DDESTINATION=${package_dir}/inst ${stage_script}
  COMMAND ${CMAKE_COMMAND} -DPACKAGE_DIR=${package_dir} -DVERSION=${PROJECT_VERSION}
          "-DMODULES=${BANDQR_MODULES}" -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/octavePackage.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/octave-package
          ${CMAKE_COMMAND} -E tar czf ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.tar.gz ${BANDQR_RELEASE}
  DEPENDS ${stage_depends} ${CMAKE_SOURCE_DIR}/cmake/octavePackage.cmake
  COMMENT "Writing the Octave package ${BANDQR_RELEASE}.tar.gz"
  VERBATIM)
add_custom_target(octave-package DEPENDS ${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.tar.gz)

if(BANDQR_PACKAGE_TESTS)
  if(NOT (BANDQR_OCTAVE_CLI AND BANDQR_MKOCTFILE))
    message(FATAL_ERROR "BANDQR_PACKAGE_TESTS needs octave-cli and mkoctfile (Debian: octave, liboctave-dev)")
  endif()
  # The tests take the files from the build step; the check scripts build
  # nothing in the tree.
  add_custom_target(bandqr_packages ALL)
  add_dependencies(bandqr_packages toolbox-folder octave-package)
  set(octave ${BANDQR_OCTAVE_CLI} --norc --no-history --quiet --eval)
  set(checks ${CMAKE_SOURCE_DIR}/tests/packages)
  add_test(NAME package_toolbox_folder
    COMMAND ${octave} "addpath('${checks}'); checkToolboxFolder('${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.zip', '${CMAKE_SOURCE_DIR}/toolbox', '${PROJECT_VERSION}', '${CMAKE_BINARY_DIR}/toolbox-tests.txt')")
  add_test(NAME package_octave
    COMMAND ${octave} "addpath('${checks}'); checkOctavePackage('${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.tar.gz', '${CMAKE_BINARY_DIR}/octave-package-check', '${PROJECT_VERSION}', '${CMAKE_BINARY_DIR}/toolbox-tests.txt')")
  # pkg and the toolbox write nothing into the user's home.
  add_test(NAME package_release_contents
    COMMAND ${CMAKE_COMMAND} -DTESTS=${CMAKE_BINARY_DIR}/toolbox-tests.txt
            "-DARCHIVES=${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.zip;${CMAKE_BINARY_DIR}/${BANDQR_RELEASE}.tar.gz"
            -P ${CMAKE_SOURCE_DIR}/tests/check_release_contents.cmake)
  set_tests_properties(package_release_contents PROPERTIES LABELS package)
  set_tests_properties(package_toolbox_folder package_octave PROPERTIES
    LABELS package TIMEOUT 600 ENVIRONMENT HOME=${CMAKE_BINARY_DIR}/package-home)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-home)
endif()

# The Python package, pip-installed from a clean clone into a fresh virtual
# environment.
if(BANDQR_PACKAGE_TESTS)
  if(NOT TARGET bandqr_python_fixtures)
    message(FATAL_ERROR "BANDQR_PACKAGE_TESTS needs python3 with numpy, pybind11 and pytest (Debian: python3-numpy, pybind11-dev, python3-pybind11, python3-pytest, python3-venv)")
  endif()
  add_test(NAME package_python
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${BANDQR_PYTHON} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/python-package-check -DVERSION=${PROJECT_VERSION}
            -P ${CMAKE_SOURCE_DIR}/tests/packages/checkPythonPackage.cmake)
  set_tests_properties(package_python PROPERTIES LABELS package TIMEOUT 600
    ENVIRONMENT "${BANDQR_PYTHON_TEST_ENVIRONMENT};HOME=${CMAKE_BINARY_DIR}/package-home;PIP_NO_CACHE_DIR=1;PIP_DISABLE_PIP_VERSION_CHECK=1")
endif()
