# cmake -DOBJDUMP=... -DLIBRARY=... -DNAMES=a;b;c -P check_plain_exports.cmake
# Fails unless LIBRARY exports every name in NAMES exactly as written: a
# 32-bit __stdcall export left as "Name@8" is not found by GetProcAddress
# with the plain name that programs of the vendor's library use.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(exported "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
  string(STRIP "${name}" name)
  list(APPEND exported "${name}")
endforeach()
foreach(name IN LISTS NAMES)
  if(NOT name IN_LIST exported)
    message(FATAL_ERROR "${LIBRARY} does not export ${name} by its plain name (exports: ${exported})")
  endif()
endforeach()
