# KelvoUSB-C.exe: a windowed (GUI subsystem) program with a wide entry point,
# its version resource, icon and manifest.
enable_language(RC)

# The resource wants the versions as comma-separated numbers.
string(REPLACE "." "," KELVO_FILE_VERSION_COMMAS "${PROJECT_VERSION}")
string(REPLACE "." "," KELVO_PRODUCT_VERSION_COMMAS "${KELVO_PRODUCT_VERSION}")
set(KELVO_RESOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(KELVO_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/kelvousb-c.manifest)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/kelvousb-c.manifest.in ${KELVO_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/kelvousb-c.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/kelvousb-c.rc @ONLY)

# The resources build on their own, so that no C++ option reaches windres.
add_library(kelvousb-c-resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/kelvousb-c.rc)

add_executable(kelvousb-c WIN32 main_windows.cpp)
set_target_properties(kelvousb-c PROPERTIES OUTPUT_NAME KelvoUSB-C)
target_compile_options(kelvousb-c PRIVATE -municode)
target_link_options(kelvousb-c PRIVATE -municode)
target_link_libraries(kelvousb-c PRIVATE kelvousb-c-resources kelvo_os kelvo_warnings
                      kelvo_windows_static_runtime)
# The resource compiler only sees the icon and manifest through the .rc.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/kelvousb-c.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/kelvousb-c.ico
             ${KELVO_MANIFEST_FILE})
kelvo_check_system_imports(kelvousb-c)
install(TARGETS kelvousb-c RUNTIME DESTINATION .)
