# The two Debian packages, one per component: kelvousb-c (program) and
# kelvousb-c-sim (simulator). Their dependencies come from dpkg-shlibdeps.
if(NOT TARGET simpleio_hid)
  message(STATUS "Debian packages: skipped, the library for real boxes is not built (libhidapi-dev)")
  return()
endif()
find_program(KELVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KELVO_DPKG_SHLIBDEPS)
  message(STATUS "Debian packages: skipped, dpkg-shlibdeps not found (Debian: dpkg-dev)")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL program simulator)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KELVO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kelvousb-c)
# Each package has a synopsis of its own: the first line of its description.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${KELVO_SUMMARY}
KelvoUSB-C switches USB mains switch boxes of the type KelvoUSB-C (Microchip
MCP2200 inside) on, off or through a reset, and reads their state. With two
arguments, an alias (or ALL) and a command word, it reports through its exit
code only, for scripts. Without arguments it opens its window, where the
build has one.

The package brings the access library for real boxes (over hidraw), the
diagnostic tool simpleio-hid, a udev rule that gives the user at the
machine and the group kelvousb access to the boxes, and the service
kelvousbd, which serves the boxes over HTTP to other machines and lab
frameworks (off until it is turned on; a token is made at install).")
# Reloads udev and applies the rule to boxes already plugged in; makes the
# service's user and token; the settings file is a conffile.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/postinst ${CMAKE_CURRENT_SOURCE_DIR}/linux/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/postrm ${CMAKE_CURRENT_SOURCE_DIR}/linux/conffiles)

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME kelvousb-c-sim)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "simulated KelvoUSB-C boxes, for trying the program without real ones
A copy of the KelvoUSB-C program beside a simulated access library, started
as kelvousb-c-sim, and the bus tool simpleio-sim that plugs in, unplugs and
inspects simulated boxes. It has a folder of its own and never replaces the
library for real boxes of the kelvousb-c package. The service kelvousbd over
the simulated boxes comes with its own unit, kelvousbd-sim, on port 4381.")
# The service's user, and its settings file as a conffile.
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/sim/postinst ${CMAKE_CURRENT_SOURCE_DIR}/linux/sim/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/sim/postrm ${CMAKE_CURRENT_SOURCE_DIR}/linux/sim/conffiles)

# Without the ldconfig calls CPack adds for the private libraries.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/linux/drop_ldconfig_calls.cmake)
