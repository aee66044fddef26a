# CPack runs this once the files are staged, before it archives them. The
# program loses its symbols and the .comment section. That section holds the
# compilers' names and versions, and lintian finds it unneeded. This is what
# dh_strip does for a Debian package.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
if(NOT programs)
    message(FATAL_ERROR "no program to strip under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program ${programs})
    execute_process(COMMAND "${CPACK_RUN_STRIP}" --remove-section=.comment "${program}"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CPACK_RUN_STRIP} of ${program}: ${status}")
    endif()
endforeach()
