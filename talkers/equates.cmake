# Writes the assembly equates for the unconfirmed part facts from the C++
# header that holds them, so the talker and the simulated part share one
# list. Every line that defines a value must read
#     inline constexpr uint16_t kName = 0x....;
# and becomes "kName equ $....". Any other constexpr line (comments aside)
# stops the build, so a value written in another form is not left out unseen.
#
#   cmake -DHEADER=<header> -DOUT=<equates file> -P equates.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${HEADER}" lines REGEX "constexpr")
set(text "* Generated from ${HEADER} by equates.cmake; edit the header, not this file.\n")
set(found 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*//")
    continue()
  elseif(line MATCHES "^inline constexpr uint16_t (k[A-Za-z0-9_]+) = 0x([0-9A-Fa-f]+);")
    string(APPEND text "${CMAKE_MATCH_1} equ $${CMAKE_MATCH_2}\n")
    math(EXPR found "${found} + 1")
  else()
    message(FATAL_ERROR "${HEADER}: a value line not of the form "
                        "'inline constexpr uint16_t kName = 0x....;':\n  ${line}")
  endif()
endforeach()
if(found EQUAL 0)
  message(FATAL_ERROR "${HEADER}: no values found")
endif()
# Rewritten only when it changes, so the talkers are not assembled again for nothing.
set(tmp "${OUT}.new")
file(WRITE "${tmp}" "${text}")
file(COPY_FILE "${tmp}" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${tmp}")
