# bandqr_release_date(<out> <format>): the date of the release in the
# format of string(TIMESTAMP): SOURCE_DATE_EPOCH where it is set (builds
# that must be reproducible), else the date of the last commit of the tree
# at SOURCE_DIR, else today; always UTC.
function(bandqr_release_date out format)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(GIT git)
    if(GIT AND DEFINED SOURCE_DIR)
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
      if(rc EQUAL 0 AND epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} ${epoch})
        string(TIMESTAMP date "${format}" UTC)
        unset(ENV{SOURCE_DATE_EPOCH})
        set(${out} ${date} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  string(TIMESTAMP date "${format}" UTC)
  set(${out} ${date} PARENT_SCOPE)
endfunction()
