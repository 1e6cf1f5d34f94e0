# Each library target exports only its own folder's headers, so that a target
# compiles only against the layers it links. Includes stay root-relative
# ("device/alias_record.h"): a target's include root is a folder in the build
# tree that holds links to the headers of its source folder and nothing else
# (a subfolder such as toolkit/win32 is a layer of its own and exports itself).
function(kelvo_export_headers target folder)
  string(REPLACE "/" "." key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${key})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder}
       ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${root}/${folder}/${header})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A library of the layer in the current folder: its sources, its own headers
# exported, and the layers it includes linked publicly.
#   kelvo_layer_library(name STATIC|INTERFACE SOURCES ... LINKS ... [FOLDER f])
function(kelvo_layer_library name type)
  cmake_parse_arguments(arg "" "FOLDER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT arg_FOLDER)
    file(RELATIVE_PATH arg_FOLDER ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(type STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_LINKS})
  else()
    add_library(${name} ${type} ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_LINKS} PRIVATE kelvo_warnings ${arg_PRIVATE_LINKS})
  endif()
  kelvo_export_headers(${name} ${arg_FOLDER})
endfunction()
