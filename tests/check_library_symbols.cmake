# Fails unless every external symbol that the static libraries define is the
# library's own, in namespace bandqr: a program that links them can then
# define any name of its own outside that namespace without replacing one
# of the library's, or colliding with it.
#
#   cmake -DNM=<nm> "-DLIBRARIES=<lib.a;...>" -P check_library_symbols.cmake
#
# nm -g -C --defined-only lists each member's defined external symbols,
# demangled.  Allowed besides bandqr::... (and the vtables, typeinfo and
# guard variables of bandqr::... classes and statics):
#   - DW.ref.__gxx_personality_v0: the compiler's hidden, weak reference to
#     the C++ runtime's exception personality routine, emitted beside the
#     unwind tables of any object file with code that may throw, and
#     DW.ref._ZTI... (weak, V), its references to the typeinfo of a standard
#     exception that a handler catches (std::bad_alloc);
#   - __odr_asan.<a bandqr:: name, mangled>: AddressSanitizer's indicator of
#     each global of ours, for its check of the one-definition rule (the
#     sanitize preset's builds only);
#   - weak (W, V) instantiations of the standard library's templates
#     (std::..., __gnu_cxx::...): copies of libstdc++'s inline code, which
#     the linker merges with the program's own and which define no name of
#     ours.
# mexFunction is not in these libraries (each module's own source defines
# it, and the module exports it alone: check_exports.cmake).
set(allowed_prefixes "bandqr::" "vtable for bandqr::" "typeinfo for bandqr::" "typeinfo name for bandqr::"
                     "guard variable for bandqr::")
set(bad "")
set(count 0)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -g -C --defined-only ${library}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(own 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      continue()  # a member's name, or an undefined symbol
    endif()
    set(type ${CMAKE_MATCH_1})
    set(name "${CMAKE_MATCH_2}")
    set(ok FALSE)
    foreach(prefix IN LISTS allowed_prefixes)
      string(FIND "${name}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
        math(EXPR own "${own} + 1")
      endif()
    endforeach()
    if(name STREQUAL "DW.ref.__gxx_personality_v0")
      set(ok TRUE)
    elseif(type STREQUAL "V" AND name MATCHES "^DW\\.ref\\._ZTISt")
      set(ok TRUE)
    elseif(name MATCHES "^__odr_asan\\._ZN6bandqr")
      set(ok TRUE)
    elseif(type MATCHES "^[WVuw]$" AND name MATCHES "^([^(]* )?(std|__gnu_cxx)::")
      set(ok TRUE)
    endif()
    if(NOT ok)
      get_filename_component(file ${library} NAME)
      list(APPEND bad "${file}: ${type} ${name}")
    endif()
  endforeach()
  get_filename_component(file ${library} NAME)
  message(STATUS "${file}: ${own} symbols in namespace bandqr")
  math(EXPR count "${count} + ${own}")
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "external symbols outside namespace bandqr:\n  ${text}")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "no symbols found in: ${LIBRARIES}")
endif()
