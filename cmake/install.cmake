# The CMake package of the kernels, for C++ programs.
#
#   cmake --install <build> --prefix <P>
#
# puts under P: include/bandqr/bandqr.h and every header it includes, the
# static libraries of the kernels, and lib/cmake/bandqr/ with
# bandqrConfig.cmake, its version file and the exported targets.  A program
# then writes
#
#   find_package(bandqr 0.2 REQUIRED)
#   target_link_libraries(app PRIVATE bandqr::kernels)
#
# bandqr::kernels brings the libraries it links (bandqr::rotation, ...) and
# their own dependencies (BANDQR_LINK_<name> entries such as Threads::Threads
# are found again by the config file).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BANDQR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/bandqr)
list(TRANSFORM BANDQR_KERNEL_LIBRARIES PREPEND bandqr_ OUTPUT_VARIABLE libraries)
target_include_directories(bandqr_kernels PUBLIC "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

# The public header and the headers it includes with quotes, followed from
# header to header through its folder and the folders of the kernels' and
# their libraries' sources; they are installed side by side.
set(folders ${CMAKE_SOURCE_DIR}/include/bandqr)
foreach(lib IN LISTS BANDQR_KERNEL_LIBRARIES)
  bandqr_folders_of(more ${BANDQR_LIBRARY_${lib}})
  list(APPEND folders ${more})
endforeach()
bandqr_folders_of(more ${BANDQR_KERNELS})
list(APPEND folders ${more})
set(pending ${CMAKE_SOURCE_DIR}/include/bandqr/bandqr.h)
set(headers "")
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST headers)
    continue()
  endif()
  list(APPEND headers ${header})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    set(found "")
    foreach(folder IN LISTS folders)
      if(EXISTS ${folder}/${name})
        set(found ${folder}/${name})
        break()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${header} includes \"${name}\", which is in none of: ${folders}")
    endif()
    list(APPEND pending ${found})
  endforeach()
endwhile()
install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bandqr)

install(TARGETS bandqr_kernels ${libraries} EXPORT bandqrTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT bandqrTargets NAMESPACE bandqr:: DESTINATION ${BANDQR_CMAKE_DIR})

# find_dependency for every Package::target that a library links.
set(BANDQR_FIND_DEPENDENCIES "")
foreach(lib IN LISTS BANDQR_KERNEL_LIBRARIES)
  foreach(item IN LISTS BANDQR_LINK_${lib})
    if(item MATCHES "^([A-Za-z0-9_]+)::")
      string(APPEND BANDQR_FIND_DEPENDENCIES "find_dependency(${CMAKE_MATCH_1})\n")
    endif()
  endforeach()
endforeach()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/bandqrConfig.cmake.in
  ${CMAKE_BINARY_DIR}/bandqrConfig.cmake INSTALL_DESTINATION ${BANDQR_CMAKE_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/bandqrConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/bandqrConfig.cmake ${CMAKE_BINARY_DIR}/bandqrConfigVersion.cmake
  DESTINATION ${BANDQR_CMAKE_DIR})

# The check: install into an empty prefix, then configure, build and run a
# small program outside the tree against it (tests/packages/consumer).
if(BANDQR_PACKAGE_TESTS)
  add_test(NAME package_consumer
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPROJECT_DIR=${CMAKE_SOURCE_DIR}/tests/packages/consumer
            -DWORK_DIR=${CMAKE_BINARY_DIR}/consumer-check -DVERSION=${PROJECT_VERSION}
            -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
            -P ${CMAKE_SOURCE_DIR}/tests/packages/checkConsumer.cmake)
  set_tests_properties(package_consumer PROPERTIES LABELS package TIMEOUT 300)
endif()
