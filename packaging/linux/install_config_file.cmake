# Installs KELVO_CONFIG_FILE into the configuration folder of the prefix
# the install is made to, read at install time, so that a prefix given to
# `cmake --install --prefix` holds it too. The folder is GNUInstallDirs'
# CMAKE_INSTALL_FULL_SYSCONFDIR for that prefix: /etc for / and /usr (the
# Debian package), /etc/opt/NAME for /opt/NAME, PREFIX/etc otherwise, and
# an absolute KELVO_SYSCONFDIR as it is. DESTDIR applies as to every file.
if(IS_ABSOLUTE "${KELVO_SYSCONFDIR}")
  set(folder "${KELVO_SYSCONFDIR}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
  set(folder "/${KELVO_SYSCONFDIR}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/opt/")
  set(folder "/${KELVO_SYSCONFDIR}${CMAKE_INSTALL_PREFIX}")
else()
  set(folder "${CMAKE_INSTALL_PREFIX}/${KELVO_SYSCONFDIR}")
endif()
file(INSTALL "${KELVO_CONFIG_FILE}" DESTINATION "${folder}")
