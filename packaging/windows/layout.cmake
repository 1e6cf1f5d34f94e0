# Where everything goes on Windows: one folder, the program beside the
# access library it loads. The default install is the program alone; our
# DLLs come only on request, so that they never replace the vendor's
# SimpleIO-UM.dll by accident:
#   component "program":    KelvoUSB-C.exe and its read-me
#   component "real-boxes": our SimpleIO-UM.dll over the HID class driver
#   component "simulator":  the simulated SimpleIO-UM.dll and simpleio-sim.exe
#     cmake --install <build> --prefix <folder> --component real-boxes
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KELVO_WINDOWS_FLAVOUR win64)
else()
  set(KELVO_WINDOWS_FLAVOUR win32)
endif()
set(windows_dir ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)

# The licence beside every read-me, for Notepad too.
file(READ ${KELVO_LICENCE_FILE} licence_text)
string(REPLACE "\n" "\r\n" licence_text "${licence_text}")
file(WRITE ${generated_dir}/LICENSE.txt "${licence_text}")

# A read-me for Notepad: CR LF line ends, with the version filled in.
function(kelvo_install_read_me name component)
  configure_file(${windows_dir}/${name}.in ${generated_dir}/${name} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${generated_dir}/${name} DESTINATION . COMPONENT ${component} ${ARGN})
  install(FILES ${generated_dir}/LICENSE.txt DESTINATION . COMPONENT ${component} ${ARGN})
endfunction()

install(TARGETS kelvousb-c RUNTIME DESTINATION . COMPONENT program)
kelvo_install_read_me(LIESMICH-README.txt program)

# DLLs by file: install(TARGETS) would add their import libraries.
install(FILES $<TARGET_FILE:simpleio_hid> DESTINATION . COMPONENT real-boxes EXCLUDE_FROM_ALL)
kelvo_install_read_me(LIESMICH-README-SimpleIO-UM-HID.txt real-boxes EXCLUDE_FROM_ALL)

install(FILES $<TARGET_FILE:simpleio_sim_library> $<TARGET_FILE:simpleio-sim>
        DESTINATION . COMPONENT simulator EXCLUDE_FROM_ALL)
kelvo_install_read_me(LIESMICH-README-Simulator.txt simulator EXCLUDE_FROM_ALL)
