# What every Windows program and DLL of the project shares.

# The C and C++ runtime linked statically, so that a program imports only
# system DLLs.
add_library(kelvo_windows_static_runtime INTERFACE)
target_link_options(kelvo_windows_static_runtime INTERFACE -static -static-libgcc -static-libstdc++)

# Checks after linking `target` that it imports no DLL of the mingw runtime.
function(kelvo_check_system_imports target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DBINARY=$<TARGET_FILE:${target}>
            -P ${CMAKE_SOURCE_DIR}/cmake/check_system_imports.cmake
    VERBATIM)
endfunction()

# The access library's function names, read from the one list of them in
# simpleio/simpleio_abi.h.
function(kelvo_simpleio_function_names out)
  file(STRINGS ${CMAKE_SOURCE_DIR}/simpleio/simpleio_abi.h lines REGEX "^ *X\\([^,]+, *[A-Za-z0-9]+,")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ *X\\([^,]+, *([A-Za-z0-9]+),.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# An access library DLL: programs find the vendor's functions by plain name,
# and 32-bit __stdcall exports would be "InitMCP2200@8" without --kill-at.
# Checked after every link against the list of names.
function(kelvo_simpleio_dll target)
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  target_link_libraries(${target} PRIVATE kelvo_windows_static_runtime)
  kelvo_simpleio_function_names(names)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${target}>
            "-DNAMES=${names}" -P ${CMAKE_SOURCE_DIR}/cmake/check_plain_exports.cmake
    VERBATIM)
  kelvo_check_system_imports(${target})
endfunction()

# A console or windowed program with a wide entry point and UTF-16 arguments.
function(kelvo_windows_program target)
  target_compile_options(${target} PRIVATE -municode)
  target_link_options(${target} PRIVATE -municode)
  target_link_libraries(${target} PRIVATE kelvo_windows_static_runtime)
  kelvo_check_system_imports(${target})
endfunction()
