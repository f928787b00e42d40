# What `cmake --install` puts where (GNU directories under the prefix):
#
#   bin/                      loadall, loadall1, hc11sim, hc11prog, hc11-rmsalvage, and hc11-as (a link to
#                             the assembler: an `as` on the PATH would shadow the
#                             host's own assembler, which compilers run)
#   libexec/hc11kit/as        the assembler under its own name, for makefiles
#                             that call `as` through a PATH the user sets
#   share/hc11kit/talkers/    the talker files and their listings, when built
#   share/doc/hc11kit/        README.md, README.serial (this build's devices and
#                             folders), examples/ (HC11 programs, the consumer project),
#                             copyright (LICENSE) and changelog.gz, where Debian keeps them
#   share/man/man1/           hc11-as.1, loadall.1 (loadall1.1 links to it), hc11sim.1,
#                             hc11prog.1, hc11-rmsalvage.1
#   lib/, include/hc11kit/    the libraries (host_files, pc, dos, record_store, records,
#   lib/cmake/hc11kit/        serial_link, pc_terminal, toolkit, entry, util) with
#                             their public headers, one folder each, as the CMake
#                             package hc11kit: find_package(hc11kit CONFIG) gives
#                             hc11kit::pc ...
include(CMakePackageConfigHelpers)

set(KIT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/hc11kit)
set(KIT_TALKER_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/hc11kit/talkers)
set(KIT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hc11kit)

# A symbolic link in the installed tree (and in the install manifest), made
# relative so that the tree can be moved or unpacked elsewhere.
function(kit_install_link target_full_dir target link_dir link_name)
  file(RELATIVE_PATH rel "${CMAKE_INSTALL_PREFIX}/${link_dir}" "${CMAKE_INSTALL_PREFIX}/${target_full_dir}/${target}")
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link_dir}/${link_name}\")
    message(STATUS \"Installing: \${link} -> ${rel}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link_dir}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${rel}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endfunction()

# ---- programs --------------------------------------------------------------
install(TARGETS as RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/hc11kit)
kit_install_link(${CMAKE_INSTALL_LIBEXECDIR}/hc11kit as ${CMAKE_INSTALL_BINDIR} hc11-as)
foreach(prog loadall loadall1 hc11sim hc11prog hc11-rmsalvage)
  if(TARGET ${prog})
    install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# ---- talkers ---------------------------------------------------------------
# Built by talkers/ beside loadall (KIT_TALKER_BUILD_DIR), with their listings.
if(TARGET talkers)
  foreach(talker PROGE9 PROGE2 PROGD3)
    install(FILES ${KIT_TALKER_BUILD_DIR}/${talker}.MX ${KIT_TALKER_BUILD_DIR}/${talker}.lst
            DESTINATION ${KIT_TALKER_INSTALL_DIR})
  endforeach()
endif()

# ---- documentation and manual pages ------------------------------------------
configure_file(${PROJECT_SOURCE_DIR}/cmake/README.serial.in ${CMAKE_BINARY_DIR}/doc/README.serial @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/doc/README.serial DESTINATION ${KIT_DOC_DIR})
file(GLOB KIT_EXAMPLE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.asm)
install(FILES ${KIT_EXAMPLE_SOURCES} DESTINATION ${KIT_DOC_DIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/consumer DESTINATION ${KIT_DOC_DIR}/examples)

# The licence as the package's copyright file, and the changelog compressed as
# Debian keeps it (no time stamp in the gzip header, so builds are alike). The
# changelog's newest entry must be this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/changelog KIT_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KIT_CHANGELOG_TOP MATCHES "^hc11kit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/changelog begins \"${KIT_CHANGELOG_TOP}\", not an entry for ${PROJECT_VERSION}")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${KIT_DOC_DIR} RENAME copyright)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/cmake/changelog' > changelog.gz"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/doc
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${KIT_DOC_DIR})

# The pages carry this build's version, devices and talker folder; installed
# compressed, as Debian keeps manual pages.
set(KIT_MAN_PAGES hc11-as loadall hc11sim hc11prog hc11-rmsalvage)
set(KIT_MAN_OUTPUTS)
foreach(page ${KIT_MAN_PAGES})
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND sh -c "gzip -9n -c '${page}.1' > '${page}.1.gz'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND KIT_MAN_OUTPUTS ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${KIT_MAN_OUTPUTS})
install(FILES ${KIT_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
kit_install_link(${CMAKE_INSTALL_MANDIR}/man1 loadall.1.gz ${CMAKE_INSTALL_MANDIR}/man1 loadall1.1.gz)

# ---- libraries and the CMake package ------------------------------------------
set(KIT_LIBRARIES host_files pc dos record_store records serial_link toolkit entry util)
if(TARGET pc_terminal)
  list(APPEND KIT_LIBRARIES pc_terminal)
endif()
foreach(lib ${KIT_LIBRARIES})
  # Installed under names of their own (glibc has a libutil.a of its own).
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME hc11kit_${lib})
  # Programs built on the libraries need C++20 for their headers.
  target_compile_features(${lib} PUBLIC cxx_std_20)
  # A sanitized build's libraries need the sanitizer runtime where they are linked.
  if(KIT_SANITIZE)
    target_link_options(${lib} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
endforeach()
install(TARGETS ${KIT_LIBRARIES} EXPORT hc11kitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hc11kit)
# Public headers only: each folder's internal/ stays behind. They include each
# other as "pc/machine.h", so they keep their folders under include/hc11kit.
foreach(dir hostfs pc dos records serial terminal toolkit entry util)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hc11kit/${dir}
      FILES_MATCHING PATTERN "*.h" PATTERN internal EXCLUDE)
  endif()
endforeach()
# Headers that once sat in pc/ keep their old names in the installed tree, so
# a program written against them still builds: each forwards to its folder.
foreach(moved terminal/terminal serial/serial serial/serial_host dos/dos dos/dos_files dos/dos_names
        records/record_format records/record_store records/record_manager hostfs/file_system)
  get_filename_component(name ${moved} NAME)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${moved}.h)
    file(WRITE ${CMAKE_BINARY_DIR}/include/pc/${name}.h
      "// Moved: this name forwards to ${moved}.h.\n#pragma once\n#include \"${moved}.h\"\n")
    install(FILES ${CMAKE_BINARY_DIR}/include/pc/${name}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hc11kit/pc)
  endif()
endforeach()
install(EXPORT hc11kitTargets NAMESPACE hc11kit:: DESTINATION ${KIT_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/hc11kitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/hc11kitConfig.cmake INSTALL_DESTINATION ${KIT_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/hc11kitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/hc11kitConfig.cmake ${CMAKE_BINARY_DIR}/cmake/hc11kitConfigVersion.cmake
  DESTINATION ${KIT_PACKAGE_DIR})

# Everything the rules above take from the build tree, for a build that only
# installs or packages (cmake --build B --target installable).
add_custom_target(installable)
add_dependencies(installable as manpages changelog ${KIT_LIBRARIES})
foreach(target loadall loadall1 hc11sim hc11-rmsalvage talkers)
  if(TARGET ${target})
    add_dependencies(installable ${target})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
