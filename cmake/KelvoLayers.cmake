# Each library target exports only the headers its users may include, so
# that a target compiles only against the layers it links, and only against
# what a layer offers. Includes stay root-relative ("device/alias_record.h"):
# a target's include root is a folder in the build tree that holds links to
# headers of its source folder and nothing else (a subfolder such as
# toolkit/win32 is a layer of its own and exports itself).
#
# A folder exports either every header it has, or, where it names them, only
# those: the rest are its own. Its sources see all of them, and so does the
# target <name>_internal, which only the folder's tests and fuzz targets link.

# Makes `root`/`folder` hold links to `headers` (names in `folder`) and no others.
function(kelvo_link_headers root folder headers)
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB linked RELATIVE ${root}/${folder} LIST_DIRECTORIES false ${root}/${folder}/*.h)
  foreach(header IN LISTS linked)
    if(NOT header IN_LIST headers)
      file(REMOVE ${root}/${folder}/${header})
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/${header})
      message(FATAL_ERROR "${folder}/${header} is exported but does not exist")
    endif()
    if(NOT IS_SYMLINK ${root}/${folder}/${header})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
endfunction()

function(kelvo_folder_headers folder out)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder}
       ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

function(kelvo_include_root target root)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Gives `target` the headers `folder` exports: the ones it named with
# kelvo_layer_library(... EXPORTS ...), else all of them.
function(kelvo_export_headers target folder)
  string(REPLACE "/" "." key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${key})
  get_property(named GLOBAL PROPERTY kelvo_exports_${key} SET)
  if(named)
    get_property(headers GLOBAL PROPERTY kelvo_exports_${key})
  else()
    kelvo_folder_headers(${folder} headers)
  endif()
  kelvo_link_headers(${root} ${folder} "${headers}")
  kelvo_include_root(${target} ${root})
endfunction()

# A library of the layer in the current folder: its sources, its headers
# exported (all, or only those named after EXPORTS), and the layers it
# includes linked publicly.
#   kelvo_layer_library(name STATIC|INTERFACE SOURCES ... LINKS ... [FOLDER f] [EXPORTS h ...])
function(kelvo_layer_library name type)
  cmake_parse_arguments(arg "" "FOLDER" "SOURCES;LINKS;PRIVATE_LINKS;EXPORTS" ${ARGN})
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
  if(arg_EXPORTS)
    string(REPLACE "/" "." key "${arg_FOLDER}")
    set_property(GLOBAL PROPERTY kelvo_exports_${key} ${arg_EXPORTS})
    # Every header of the folder, for its own sources and its tests.
    set(inner ${CMAKE_BINARY_DIR}/include-roots/${key}.internal)
    kelvo_folder_headers(${arg_FOLDER} headers)
    kelvo_link_headers(${inner} ${arg_FOLDER} "${headers}")
    target_include_directories(${name} PRIVATE ${inner})
    add_library(${name}_internal INTERFACE)
    target_link_libraries(${name}_internal INTERFACE ${name})
    target_include_directories(${name}_internal INTERFACE ${inner})
  endif()
  kelvo_export_headers(${name} ${arg_FOLDER})
endfunction()
