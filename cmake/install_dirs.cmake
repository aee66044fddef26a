# Run first by every install (cmake --install, and CPack's staging): makes
# each directory that the install puts a file in, with its parents, where it
# is not there yet, with mode 0755 whatever the umask; a directory that is
# there already keeps its mode. CMake would make them under the umask (0700
# under umask 077), CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS or not.
# Each directory made is added to install_dirs.txt in the build directory,
# which the uninstall reads.
#
# In: run_install_dirs (relative to the prefix, or absolute), run_zsh_parent
# and run_binary_dir. Out: run_zsh_dir, for zsh's completion.

# zsh reads Debian's vendor-completions from /usr alone, and site-functions
# from /usr/local: the choice waits for the prefix, which is known only now.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(run_zsh_dir vendor-completions)
else()
    set(run_zsh_dir site-functions)
endif()

set(made "")
foreach(dir ${run_install_dirs} ${run_zsh_parent}/${run_zsh_dir})
    if(NOT IS_ABSOLUTE "${dir}")
        set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    get_filename_component(path "$ENV{DESTDIR}${dir}" ABSOLUTE)
    # From the root down, so that each parent is there before its child.
    string(REPLACE "/" ";" parts "${path}")
    set(at "")
    foreach(part ${parts})
        set(at "${at}/${part}")
        if(NOT IS_DIRECTORY "${at}")
            file(MAKE_DIRECTORY "${at}")
            execute_process(COMMAND chmod 0755 "${at}" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "chmod 0755 ${at}: ${status}")
            endif()
            list(APPEND made "${at}")
        endif()
    endforeach()
endforeach()

set(record "${run_binary_dir}/install_dirs.txt")
if(made)
    set(known "")
    if(EXISTS "${record}")
        file(STRINGS "${record}" known)
    endif()
    list(APPEND known ${made})
    list(REMOVE_DUPLICATES known)
    string(REPLACE ";" "\n" text "${known}")
    file(WRITE "${record}" "${text}\n")
endif()
