# Run by cpack once the files are staged, before it archives them: the
# directories that the install made under the caller's umask get the
# package's modes, directories and executables 0755 and the rest 0644.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "chmod of ${CPACK_TEMPORARY_DIRECTORY}: ${status}")
endif()
