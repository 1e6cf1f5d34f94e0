# cmake -DOBJDUMP=... -DBINARY=... -P check_system_imports.cmake
# Fails when BINARY imports a DLL of the mingw runtime (libstdc++-6.dll,
# libgcc_s_*.dll, libwinpthread-1.dll, ...): the program is handed out as
# one file beside SimpleIO-UM.dll and may rely on nothing but the system.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  if(dll MATCHES "^lib")
    message(FATAL_ERROR "${BINARY} imports ${dll}: link the runtime statically")
  endif()
endforeach()
