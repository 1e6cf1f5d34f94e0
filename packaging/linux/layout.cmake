# Where everything goes on Linux. The program loads libSimpleIO-UM.so only
# from the folder of its own file (/proc/self/exe, which resolves links), so
# the program, the library and their tools share a private folder and
# <prefix>/bin holds links to them.
#   component "program":   lib/kelvousb-c/ with the real-box library, and the
#                          man pages, udev rule and desktop files around it
#   component "simulator": lib/kelvousb-c-sim/, a copy of the program beside
#                          the simulated library; never in a plain install
set(KELVO_PROGRAM_DIR lib/kelvousb-c)
set(KELVO_SIM_PROGRAM_DIR lib/kelvousb-c-sim)
set(linux_dir ${CMAKE_CURRENT_SOURCE_DIR}/linux)
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/linux)
file(MAKE_DIRECTORY ${generated_dir})

include(GNUInstallDirs)
# A settings file, into the configuration folder of the prefix installed to
# (see install_config_file.cmake): /etc for the Debian package.
function(kelvo_install_config_file file component)
  install(CODE "set(KELVO_CONFIG_FILE \"${file}\")
set(KELVO_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
include(\"${linux_dir}/install_config_file.cmake\")"
          COMPONENT ${component} ${ARGN})
endfunction()

# <prefix>/bin/NAME, a relative link to FILE in FOLDER (both below the prefix).
function(kelvo_install_command_link name folder file component)
  set(link ${generated_dir}/links/${component}/${name})
  file(MAKE_DIRECTORY ${generated_dir}/links/${component})
  file(CREATE_LINK ../${folder}/${file} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION bin COMPONENT ${component} ${ARGN})
endfunction()

# Man pages are installed compressed, without a time stamp in the gzip header.
set(man_pages "")
function(kelvo_install_man_page page component)
  set(source ${linux_dir}/man/${page})
  set(compressed ${generated_dir}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/man
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  set(man_pages ${man_pages} ${compressed} PARENT_SCOPE)
  string(REGEX REPLACE "^.*\\." "" section ${page})
  install(FILES ${compressed} DESTINATION share/man/man${section} COMPONENT ${component} ${ARGN})
endfunction()

# The licence file as the machine-readable copyright file wants it: the
# holders from its "Copyright (c)" line in KELVO_COPYRIGHT, and the
# permission text below that line in KELVO_LICENCE_TEXT, each line indented
# by one blank and an empty line written as " ." (the file's continuation
# lines).
file(STRINGS ${KELVO_LICENCE_FILE} licence_lines ENCODING UTF-8)
set(KELVO_COPYRIGHT "")
set(KELVO_LICENCE_TEXT "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(KELVO_COPYRIGHT ${CMAKE_MATCH_1})
  elseif(KELVO_COPYRIGHT AND (KELVO_LICENCE_TEXT OR line))
    if(line)
      string(APPEND KELVO_LICENCE_TEXT " ${line}\n")
    else()
      string(APPEND KELVO_LICENCE_TEXT " .\n")
    endif()
  endif()
endforeach()
string(STRIP "${KELVO_LICENCE_TEXT}" KELVO_LICENCE_TEXT)
string(PREPEND KELVO_LICENCE_TEXT " ")
if(NOT KELVO_COPYRIGHT)
  message(FATAL_ERROR "${KELVO_LICENCE_FILE} has no \"Copyright (c) YEAR HOLDERS\" line")
endif()

# The copyright file and the changelog of the package PACKAGE.
function(kelvo_install_package_docs package component)
  set(doc_dir ${generated_dir}/doc/${package})
  set(KELVO_PACKAGE ${package})
  configure_file(${linux_dir}/changelog.in ${doc_dir}/changelog @ONLY)
  configure_file(${linux_dir}/copyright.in ${doc_dir}/copyright @ONLY)
  add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND gzip -9 -n -c ${doc_dir}/changelog > ${doc_dir}/changelog.gz
    DEPENDS ${doc_dir}/changelog
    VERBATIM)
  set(man_pages ${man_pages} ${doc_dir}/changelog.gz PARENT_SCOPE)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
          DESTINATION share/doc/${package} COMPONENT ${component} ${ARGN})
endfunction()

# The bash completion of COMMAND, from FILE of completion/, where
# bash-completion looks for it by the command's name.
function(kelvo_install_completion command file component)
  install(FILES ${linux_dir}/completion/${file} DESTINATION share/bash-completion/completions
          RENAME ${command} COMPONENT ${component} ${ARGN})
endfunction()

# A shared library is read, not run: no executable bit.
set(library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The program with our SimpleIO-UM for real boxes.
install(TARGETS kelvousb-c RUNTIME DESTINATION ${KELVO_PROGRAM_DIR} COMPONENT program)
kelvo_install_command_link(kelvousb-c ${KELVO_PROGRAM_DIR} kelvousb-c program)
kelvo_install_man_page(kelvousb-c.1 program)
kelvo_install_package_docs(kelvousb-c program)
kelvo_install_completion(kelvousb-c kelvousb-c program)
if(TARGET simpleio_hid)
  install(TARGETS simpleio_hid LIBRARY DESTINATION ${KELVO_PROGRAM_DIR} COMPONENT program
          PERMISSIONS ${library_permissions})
  install(TARGETS simpleio-hid RUNTIME DESTINATION ${KELVO_PROGRAM_DIR} COMPONENT program)
  kelvo_install_command_link(simpleio-hid ${KELVO_PROGRAM_DIR} simpleio-hid program)
  kelvo_install_man_page(simpleio-hid.1 program)
  kelvo_install_completion(simpleio-hid simpleio-hid program)
  install(FILES ${CMAKE_SOURCE_DIR}/udev/69-kelvousb.rules DESTINATION lib/udev/rules.d
          COMPONENT program)
endif()

# The service kelvousbd beside the program, with its unit (off until it is
# turned on), its user (sysusers.d), its settings (a conffile) and a command
# link in sbin; postinst makes the token.
set(service_dir ${linux_dir}/service)
if(TARGET kelvousbd)
  set(KELVO_SERVICE_COMPONENT program)
  install(TARGETS kelvousbd RUNTIME DESTINATION ${KELVO_PROGRAM_DIR}
          COMPONENT ${KELVO_SERVICE_COMPONENT})
  file(MAKE_DIRECTORY ${generated_dir}/links/sbin)
  file(CREATE_LINK ../${KELVO_PROGRAM_DIR}/kelvousbd ${generated_dir}/links/sbin/kelvousbd SYMBOLIC)
  install(FILES ${generated_dir}/links/sbin/kelvousbd DESTINATION sbin COMPONENT program)
  install(FILES ${service_dir}/kelvousbd.service DESTINATION lib/systemd/system COMPONENT program)
  install(FILES ${service_dir}/kelvousbd.sysusers DESTINATION lib/sysusers.d RENAME kelvousbd.conf
          COMPONENT program)
  kelvo_install_config_file(${service_dir}/kelvousbd.conf program)
  kelvo_install_man_page(kelvousbd.8 program)
endif()

# The window, where the build has one: a module beside the program that only
# window mode loads (kelvousb-c-window, built with the Qt backend), and the
# desktop entry that starts it.
set(KELVO_WINDOW_MODULE kelvousb-c-window)
set(KELVO_HAS_WINDOW OFF)
if(TARGET ${KELVO_WINDOW_MODULE})
  set(KELVO_HAS_WINDOW ON)
endif()
# The desktop entry and AppStream id (reverse domain name).
set(KELVO_APP_ID de.kelvo.KelvoUSB_C)
function(kelvo_install_window_module folder component)
  install(TARGETS ${KELVO_WINDOW_MODULE} LIBRARY DESTINATION ${folder} COMPONENT ${component}
          PERMISSIONS ${library_permissions} ${ARGN})
endfunction()
# Made in every build, so that the tests validate them even without a window.
configure_file(${linux_dir}/desktop/kelvousb-c.metainfo.xml.in
               ${generated_dir}/${KELVO_APP_ID}.metainfo.xml @ONLY)
set_property(GLOBAL PROPERTY KELVO_PACKAGES_HAVE_WINDOW ${KELVO_HAS_WINDOW})
if(KELVO_HAS_WINDOW)
  kelvo_install_window_module(${KELVO_PROGRAM_DIR} program)
  install(FILES ${linux_dir}/desktop/kelvousb-c.desktop DESTINATION share/applications
          RENAME ${KELVO_APP_ID}.desktop COMPONENT program)
  install(FILES ${generated_dir}/${KELVO_APP_ID}.metainfo.xml DESTINATION share/metainfo
          COMPONENT program)
  foreach(size 16 32 48 256)
    install(FILES ${linux_dir}/desktop/icons/kelvousb-c-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kelvousb-c.png
            COMPONENT program)
  endforeach()
  message(STATUS "Packages: the window module ${KELVO_WINDOW_MODULE} and the desktop entry included")
else()
  message(STATUS "Packages: no window module in this build, so no desktop entry")
endif()

# The simulated boxes beside a copy of the program of their own.
set(sim_only EXCLUDE_FROM_ALL)
install(TARGETS kelvousb-c simpleio-sim RUNTIME DESTINATION ${KELVO_SIM_PROGRAM_DIR}
        COMPONENT simulator ${sim_only})
install(TARGETS simpleio_sim_library LIBRARY DESTINATION ${KELVO_SIM_PROGRAM_DIR}
        COMPONENT simulator PERMISSIONS ${library_permissions} ${sim_only})
if(KELVO_HAS_WINDOW)
  kelvo_install_window_module(${KELVO_SIM_PROGRAM_DIR} simulator ${sim_only})
endif()
if(TARGET kelvousbd)
  install(TARGETS kelvousbd RUNTIME DESTINATION ${KELVO_SIM_PROGRAM_DIR} COMPONENT simulator ${sim_only})
  install(FILES ${service_dir}/kelvousbd-sim.service DESTINATION lib/systemd/system
          COMPONENT simulator ${sim_only})
  install(FILES ${service_dir}/kelvousbd.sysusers DESTINATION lib/sysusers.d RENAME kelvousbd-sim.conf
          COMPONENT simulator ${sim_only})
  kelvo_install_config_file(${service_dir}/kelvousbd-sim.conf simulator ${sim_only})
endif()
kelvo_install_command_link(kelvousb-c-sim ${KELVO_SIM_PROGRAM_DIR} kelvousb-c simulator ${sim_only})
kelvo_install_command_link(simpleio-sim ${KELVO_SIM_PROGRAM_DIR} simpleio-sim simulator ${sim_only})
kelvo_install_man_page(kelvousb-c-sim.1 simulator ${sim_only})
kelvo_install_man_page(simpleio-sim.1 simulator ${sim_only})
kelvo_install_package_docs(kelvousb-c-sim simulator ${sim_only})
kelvo_install_completion(kelvousb-c-sim kelvousb-c simulator ${sim_only})
kelvo_install_completion(simpleio-sim simpleio-sim simulator ${sim_only})

# The service's completion goes into the package that installs the service:
# its install rule names that component in KELVO_SERVICE_COMPONENT.
if(KELVO_SERVICE_COMPONENT)
  kelvo_install_completion(kelvousbd kelvousbd ${KELVO_SERVICE_COMPONENT})
  set_property(GLOBAL PROPERTY KELVO_PACKAGES_HAVE_SERVICE ON)
endif()

add_custom_target(kelvo_package_docs ALL DEPENDS ${man_pages})
