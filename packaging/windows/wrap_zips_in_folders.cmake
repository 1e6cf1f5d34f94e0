# Run by CPack once the zips are made (CPACK_POST_BUILD_SCRIPTS): moves the
# files of each zip into a folder named like the zip.
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name ${zip} NAME)
  string(REGEX REPLACE "\\.zip$" "" name ${file_name})
  set(staging ${CPACK_TOPLEVEL_DIRECTORY}/wrapped/${name})
  file(REMOVE_RECURSE ${staging})
  file(MAKE_DIRECTORY ${staging}/${name})
  file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${staging}/${name})
  file(REMOVE ${zip})
  execute_process(COMMAND ${CPACK_KELVO_CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
                  WORKING_DIRECTORY ${staging}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not wrap ${zip} into the folder ${name}")
  endif()
endforeach()
