# Completes the Octave package in PACKAGE_DIR, whose inst/ already holds the
# toolbox folder: DESCRIPTION, COPYING (LICENSE), INDEX (the categories of
# inst/Contents.m, and any function it does not list) and src/Makefile.
#   cmake -DPACKAGE_DIR=... -DVERSION=... -DMODULES=... -DLICENSE=... -DSOURCE_DIR=...
#         -P octavePackage.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/releaseDate.cmake)
bandqr_release_date(date "%Y-%m-%d")
file(WRITE ${PACKAGE_DIR}/DESCRIPTION
"Name: bandqr
Version: ${VERSION}
Date: ${date}
Author: the bandqr developers
Maintainer: the bandqr developers
Title: Damped least squares on bidiagonal matrices by plane rotations
Description: Compiled modules that factor [B; mu*I] for a bidiagonal B
 (upper n-by-n, or lower (n+1)-by-n as Golub-Kahan bidiagonalisation makes
 it) with a fixed sequence of plane rotations in O(n), apply the orthogonal
 factor and solve with the bidiagonal factor: the inner step of Tikhonov
 regularisation, cheap enough to repeat for every mu.
License: BSD-3-Clause
Depends: octave (>= 7.1.0)
")
file(COPY_FILE ${LICENSE} ${PACKAGE_DIR}/COPYING)

# INDEX: a Contents.m line "% Category" opens a category, the lines
# "%   name - summary" under it are its functions.
file(STRINGS ${PACKAGE_DIR}/inst/Contents.m lines)
set(index "bandqr >> Damped least squares on bidiagonal matrices\n")
set(category "")
set(listed "")
set(members "")
macro(close_category)
  if(members)
    string(REPLACE ";" " " members "${members}")
    string(APPEND index "${category}\n ${members}\n")
  endif()
  set(members "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^%   ([A-Za-z][A-Za-z0-9_]*) +- ")
    list(APPEND members ${CMAKE_MATCH_1})
    list(APPEND listed ${CMAKE_MATCH_1})
  elseif(line MATCHES "^% ([^ ].*)$")
    close_category()
    set(category "${CMAKE_MATCH_1}")
  endif()
endforeach()
close_category()
file(GLOB mfiles RELATIVE ${PACKAGE_DIR}/inst ${PACKAGE_DIR}/inst/*.m)
set(category "Other functions")
foreach(file IN LISTS mfiles)
  string(REGEX REPLACE "\\.m$" "" name ${file})
  if(NOT name STREQUAL "Contents" AND NOT name IN_LIST listed)
    list(APPEND members ${name})
  endif()
endforeach()
close_category()
file(WRITE ${PACKAGE_DIR}/INDEX "${index}")

# pkg install runs make in src/ with OCTAVE set to its own program; each
# module is built by the toolbox's own build step into inst/, where its help
# file is, so that help finds the text beside the compiled module.
string(REPLACE ";" " " modules "${MODULES}")
file(WRITE ${PACKAGE_DIR}/src/Makefile
"# Builds the modules of modules.txt into ../inst, beside their help files,
# with the toolbox's build step (bandqr_build and its compiler flags).
# pkg install runs it with OCTAVE set to the Octave that installs.
OCTAVE ?= octave-cli
MODULES = ${modules}

all: $(MODULES)

$(MODULES):
\t$(OCTAVE) --no-gui --norc --no-history --quiet --eval \"addpath('../inst'); bandqr_build('', {'$@'})\"

clean:
\trm -f $(MODULES:%=../inst/%.mex)

.PHONY: all clean $(MODULES)
")
