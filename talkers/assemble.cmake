# Assembles one talker with our own as and checks that it fits its part.
#
#   cmake -DAS=<as> -DWORK=<dir> -DSOURCES=<a.asm,b.asm,...> -DOUT=<file.MX>
#         -DLISTING=<file.lst> -DLIMIT=<bytes> -P assemble.cmake
#
# as names its object after its first source and writes it in the current
# directory, so the sources are copied into WORK and assembled there by their
# bare names. The talker must be one block of S1 records from RAMBASE without
# gaps (the programmer sends the records' bytes one after the other to the
# bootstrap loader, which stores them in order), its code must end below its
# stack (stkbot), and code, stack and variables (up to TOP) must fit LIMIT.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" sources "${SOURCES}")
file(MAKE_DIRECTORY "${WORK}")
set(names)
foreach(src IN LISTS sources)
  get_filename_component(name "${src}" NAME)
  file(COPY_FILE "${src}" "${WORK}/${name}" ONLY_IF_DIFFERENT)
  list(APPEND names "${name}")
endforeach()
list(GET names 0 first)
string(REGEX REPLACE "\\..*$" "" stem "${first}")
set(object "${WORK}/${stem}.s19")
file(REMOVE "${object}")

get_filename_component(talker "${OUT}" NAME)
execute_process(COMMAND "${AS}" ${names} -l c s
                WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
file(WRITE "${LISTING}" "${listing}")
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*\\.asm,[0-9]+: [^\n]*" messages "${listing}")
  list(JOIN messages "\n  " messages)
  message(FATAL_ERROR "${talker}: as ended with status ${status}:\n  ${messages}\n(listing: ${LISTING})")
endif()

# A symbol's value from the listing's symbol table.
function(symbol name out)
  if(NOT listing MATCHES "\n${name} +([0-9a-fA-F]+)\n")
    message(FATAL_ERROR "${talker}: symbol ${name} not in the listing ${LISTING}")
  endif()
  math(EXPR value "0x${CMAKE_MATCH_1}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
symbol(RAMBASE base)
symbol(stkbot stack_bottom)
symbol(TOP top)

file(STRINGS "${object}" records NO_HEX_CONVERSION)
set(next ${base})
foreach(record IN LISTS records)
  if(record MATCHES "^S1([0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])")
    math(EXPR count "0x${CMAKE_MATCH_1} - 3")
    math(EXPR address "0x${CMAKE_MATCH_2}")
    if(NOT address EQUAL next)
      math(EXPR address "${address}" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR next "${next}" OUTPUT_FORMAT HEXADECIMAL)
      message(FATAL_ERROR "${talker}: a record starts at ${address}, not at ${next}: "
                          "the loader would store it in the wrong place")
    endif()
    math(EXPR next "${next} + ${count}")
  elseif(NOT record MATCHES "^S9")
    message(FATAL_ERROR "${talker}: unexpected record '${record}'")
  endif()
endforeach()

math(EXPR code "${next} - ${base}")
math(EXPR reserved "${top} - ${stack_bottom}")
math(EXPR used "${code} + ${reserved}")
math(EXPR room "${top} - ${base}")
if(next GREATER stack_bottom OR used GREATER LIMIT OR room GREATER LIMIT)
  message(FATAL_ERROR "${talker}: ${code} bytes of code and ${reserved} of stack and variables "
                      "(${used} bytes) do not fit its ${LIMIT} bytes")
endif()
message(STATUS "${talker}: ${code} bytes of code + ${reserved} of stack and variables = ${used} of ${LIMIT}")
file(COPY_FILE "${object}" "${OUT}")
