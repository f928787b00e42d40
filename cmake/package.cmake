# The Debian package: `cpack -G DEB` in a Release build configured with
# -DCMAKE_INSTALL_PREFIX=/usr. The package installs under the prefix the build
# was configured with, so the talker folder compiled into loadall is the one
# the package fills. Dependencies come from the binaries (dpkg-shlibdeps). The
# copyright file (LICENSE) and changelog.gz come from the install rules.
set(KIT_PACKAGE_MAINTAINER "the hc11kit authors <authors@hc11kit.example>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME hc11kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "HC11 development kit")
set(CPACK_PACKAGE_CONTACT "${KIT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "68HC11 cross assembler, PROM programmer and simulated part")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The long description below the summary; CPack indents it for the control
# file and turns the empty line into a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tools for Motorola 68HC11 microcontrollers on a Linux terminal: hc11-as, a
two-pass cross assembler writing Motorola S-records; loadall and loadall1, a
text-mode PROM programmer that loads a talker through the part's bootstrap
loader over a serial line and programs an S-record file into the part, every
byte echo-verified (loadall opens COM2, loadall1 COM1; the environment
variables LOADALL_COM2_DEVICE and LOADALL_COM1_DEVICE name the host device,
such as /dev/ttyUSB0, by default ${LOADALL_COM2_DEVICE} and ${LOADALL_COM1_DEVICE}); hc11sim, a
simulated part on a pseudo-terminal for trying the programmer without a board;
hc11-rmsalvage, which copies the sound records of a damaged record-manager
file into a new one and says what it could not copy.

Also the libraries the programmer is built on (a small PC model, a text-mode
toolkit, data-entry routines and a utility library) with their headers and a
CMake package: find_package(hc11kit CONFIG).")

include(CPack)
