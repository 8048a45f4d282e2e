# Writes the self-contained toolbox folder DESTINATION from MANIFEST, whose
# lines are "source file|path in the folder".  Contents.m gets the line
# "% Version VERSION dd-Mmm-yyyy" (the release's date) as its second line,
# in the form MATLAB's ver and verLessThan read, which find it in a folder
# named after the toolbox (bandqr).
#   cmake -DMANIFEST=... -DDESTINATION=... -DVERSION=... -DSOURCE_DIR=... -P stageToolbox.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/releaseDate.cmake)
bandqr_release_date(date "%d-%b-%Y")
file(REMOVE_RECURSE ${DESTINATION})
file(STRINGS ${MANIFEST} entries)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "\\|.*" "" source "${entry}")
  string(REGEX REPLACE ".*\\|" "" path "${entry}")
  get_filename_component(folder ${DESTINATION}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(path STREQUAL "Contents.m")
    file(READ ${source} text)
    string(FIND "${text}" "\n" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" 0 ${end} first)
    string(SUBSTRING "${text}" ${end} -1 rest)
    set(text "${first}% Version ${VERSION} ${date}\n${rest}")
    file(WRITE ${DESTINATION}/${path} "${text}")
  else()
    file(COPY_FILE ${source} ${DESTINATION}/${path})
  endif()
endforeach()
