# Run first by every install (cmake --install, and CPack's staging): makes
# each directory that the install puts a file in, with its parents, where it
# is not there yet, with mode 0755 whatever the umask; a directory that is
# there already keeps its mode. CMake would make them under the umask (0700
# under umask 077), CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS or not.
# The directories made go into the install's record (install_record.cmake).
#
# In: run_install_dirs (relative to the prefix, or absolute) and
# run_zsh_parent. Out: run_zsh_dir, for zsh's completion, and
# run_dirs_made, each directory made, without DESTDIR.

# zsh reads Debian's vendor-completions from /usr alone, and site-functions
# from /usr/local: the choice waits for the prefix, which is known only now.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(run_zsh_dir vendor-completions)
else()
    set(run_zsh_dir site-functions)
endif()

set(run_dirs_made "")
set(destdir "$ENV{DESTDIR}")
foreach(dir ${run_install_dirs} ${run_zsh_parent}/${run_zsh_dir})
    if(NOT IS_ABSOLUTE "${dir}")
        set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    get_filename_component(dir "${dir}" ABSOLUTE)
    # From the root down, so that each parent is there before its child.
    string(REPLACE "/" ";" parts "${dir}")
    set(at "")
    foreach(part ${parts})
        set(at "${at}/${part}")
        if(NOT IS_DIRECTORY "${destdir}${at}")
            file(MAKE_DIRECTORY "${destdir}${at}")
            execute_process(COMMAND chmod 0755 "${destdir}${at}" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "chmod 0755 ${destdir}${at}: ${status}")
            endif()
            list(APPEND run_dirs_made "${at}")
        endif()
    endforeach()
endforeach()
