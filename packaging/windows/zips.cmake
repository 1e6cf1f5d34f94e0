# One zip per component, each unpacking into a folder of its own name, so
# that unpacking never overwrites a file beside an installed program:
#   KelvoUSB-C-<version>-win32.zip                  the program
#   KelvoUSB-C-<version>-win32-SimpleIO-UM-HID.zip  our DLL for real boxes
#   KelvoUSB-C-<version>-win32-Simulator.zip        the simulated boxes
set(CPACK_GENERATOR ZIP)
set(CPACK_COMPONENTS_ALL program real-boxes simulator)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(zip_name KelvoUSB-C-${PROJECT_VERSION}-${KELVO_WINDOWS_FLAVOUR})
set(CPACK_ARCHIVE_PROGRAM_FILE_NAME ${zip_name})
set(CPACK_ARCHIVE_REAL-BOXES_FILE_NAME ${zip_name}-SimpleIO-UM-HID)
set(CPACK_ARCHIVE_SIMULATOR_FILE_NAME ${zip_name}-Simulator)
# CPack would name every zip's folder after the package, not after the zip:
# the zips are made flat and then wrapped into their folders.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_KELVO_CMAKE_COMMAND ${CMAKE_COMMAND})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/windows/wrap_zips_in_folders.cmake)
