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

# The function names of the lists `lists` (SIMPLEIO_FUNCTIONS, ...) in
# abi/simpleio_abi.h. Each list is one macro over continued lines,
# joined first: read line by line, a line's closing backslash would escape
# the list separator and hide every name after the first.
function(kelvo_simpleio_function_names out)
  file(READ ${CMAKE_SOURCE_DIR}/abi/simpleio_abi.h header)
  string(REGEX REPLACE "\\\\\n" " " header "${header}")
  set(names "")
  foreach(list IN LISTS ARGN)
    string(REGEX MATCH "#define ${list}\\(X\\)[^\n]*" definition "${header}")
    if(NOT definition)
      message(FATAL_ERROR "simpleio_abi.h defines no ${list}")
    endif()
    string(REGEX MATCHALL "X\\([^,]+, *[A-Za-z0-9]+," entries "${definition}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^X\\([^,]+, *([A-Za-z0-9]+),$" "\\1" name "${entry}")
      list(APPEND names ${name})
    endforeach()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# An access library DLL: programs find the vendor's functions by plain name,
# and 32-bit __stdcall exports would be "InitMCP2200@8" without --kill-at.
# Checked after every link against the names of the eleven functions and
# of the identity extension, which both of our DLLs export (hot-plug comes
# from the system on Windows).
function(kelvo_simpleio_dll target)
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  target_link_libraries(${target} PRIVATE kelvo_windows_static_runtime)
  kelvo_simpleio_function_names(names SIMPLEIO_FUNCTIONS SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS)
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
