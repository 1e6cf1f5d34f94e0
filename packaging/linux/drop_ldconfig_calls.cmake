# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# CPack gives every package with a shared object below /usr/lib a postinst
# and a postrm that only call ldconfig, unless the package brings its own.
# Our libraries are private to the folder of the program that loads them by
# path (/usr/lib/kelvousb-c*), so the linker's cache never needs them, and
# Debian leaves ldconfig to a dpkg trigger anyway (lintian:
# maintscript-calls-ldconfig). Such scripts are removed from the package;
# any other maintainer script stays as it is.

# True in RESULT when SCRIPT holds nothing but the shell's preamble, one
# test of the action and the ldconfig call.
function(kelvo_is_ldconfig_only script result)
  file(STRINGS ${script} lines)
  set(only_ldconfig FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "ldconfig")
      set(only_ldconfig TRUE)
    elseif(NOT (line STREQUAL "" OR line STREQUAL "#!/bin/sh" OR line STREQUAL "set -e" OR
                line STREQUAL "fi" OR line MATCHES "^if \\[ \"\\$1\" = \"[a-z]+\" \\]; then$"))
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} ${only_ldconfig} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-free)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(dropped "")
  foreach(name postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${name})
      kelvo_is_ldconfig_only(${tree}/DEBIAN/${name} ldconfig_only)
      if(ldconfig_only)
        file(REMOVE ${tree}/DEBIAN/${name})
        list(APPEND dropped ${name})
      endif()
    endif()
  endforeach()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${package}: without the ldconfig-only ${dropped}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
