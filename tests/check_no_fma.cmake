# Fails if the machine code of any of FILES holds a fused multiply-add
# (vfmadd, vfmsub, vfnmadd, vfnmsub, of any form): results must round every
# product, on every SIMD path.  x86-64 ELF objects, read with objdump -d.
find_program(OBJDUMP objdump REQUIRED)
foreach(file IN LISTS FILES)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no such file: ${file}")
  endif()
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
                  OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${file}")
  endif()
  string(REGEX MATCHALL "[ \t]vfn?m(add|sub)[a-z0-9]*[ \t]" fused "${code}")
  list(LENGTH fused count)
  if(count GREATER 0)
    message(FATAL_ERROR "${file}: ${count} fused multiply-adds")
  endif()
  string(REGEX MATCHALL "[ \t]vdivpd[ \t]" wide "${code}")
  list(LENGTH wide divisions)
  message(STATUS "${file}: no fused multiply-add (${divisions} vdivpd)")
endforeach()
