# CPack runs this once the files are staged, before it archives them. CPack
# made the staging directory and the usr in it under the caller's umask,
# before the install ran, and the install keeps the modes of directories
# already there. This gives every entry the package's modes: directories
# and executables 0755, the rest 0644.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "chmod of ${CPACK_TEMPORARY_DIRECTORY}: ${status}")
endif()
