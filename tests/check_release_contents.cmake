# The release holds what a user runs: no test, linter or benchmark file.
# Reads the paths of the release folder from the manifest the build writes
# (MANIFEST, toolbox-folder.txt: "source|path" lines) or from the archives
# themselves (ARCHIVES: the release zip, whose paths begin bandqr/, and the
# Octave package, whose folder is under <name>/inst/), and fails naming each
# path that is one the build's toolbox folder adds (TESTS,
# toolbox-tests.txt), lies in private/bench/, or names an m-file of the
# tests or benchmarks (bandqr_test*, bandqr_bench*, bandqr_portability*).
#   cmake -DTESTS=... (-DMANIFEST=... | "-DARCHIVES=a.zip;b.tar.gz") -P check_release_contents.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${TESTS} lines)
set(forbidden "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\|" "" path "${line}")
  list(APPEND forbidden ${path})
endforeach()
list(LENGTH forbidden count)
if(count EQUAL 0)
  message(FATAL_ERROR "${TESTS} lists no file: the check would pass on anything")
endif()

set(paths "")
if(MANIFEST)
  file(STRINGS ${MANIFEST} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\|" "" path "${line}")
    list(APPEND paths ${path})
  endforeach()
endif()
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot list ${archive}")
  endif()
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(entry IN LISTS listing)
    # bandqr/x of the zip, bandqr-<version>/inst/x of the package.
    if(entry MATCHES "^bandqr/(.+)$" OR entry MATCHES "^[^/]+/inst/(.+)$")
      list(APPEND paths ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(LENGTH paths count)
if(count EQUAL 0)
  message(FATAL_ERROR "no file of the release found in ${MANIFEST}${ARCHIVES}")
endif()

set(found "")
foreach(path IN LISTS paths)
  get_filename_component(name ${path} NAME)
  if(path IN_LIST forbidden OR path MATCHES "^private/bench/"
     OR name MATCHES "^bandqr_(test|bench|portability).*\\.m$")
    list(APPEND found ${path})
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "the release holds test, linter or benchmark files:\n  ${found}")
endif()
message(STATUS "${count} files of the release, none a test, linter or benchmark file")
