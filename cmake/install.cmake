# Included by every install twice. First, before any file: the directories
# that files go in, and their parents, made 0755 whatever the umask (CMake
# would use it); those already there keep their modes. zsh's waits for the
# prefix: Debian's vendor-completions under /usr, else site-functions. Last,
# in an install of everything (CPack's and the tests' name the component):
# install_record.txt for the uninstall, lines of destdir: (absolute), file:
# and dir: (without DESTDIR), with the directories that an earlier install to
# the same place made.
if(NOT DEFINED run_dirs_made)
    set(run_zsh_dir site-functions)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(run_zsh_dir vendor-completions)
    endif()
    set(run_dirs_made "")
    foreach(dir ${run_install_dirs} ${run_zsh_parent}/${run_zsh_dir})
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
        string(REPLACE "/" ";" parts "${dir}")
        set(at "")
        foreach(part ${parts})  # from the root down
            string(APPEND at "/${part}")
            if(NOT IS_DIRECTORY "$ENV{DESTDIR}${at}")
                # Should it fail, so does the file's install, and says why.
                execute_process(COMMAND mkdir -m 0755 "$ENV{DESTDIR}${at}")
                list(APPEND run_dirs_made "${at}")
            endif()
        endforeach()
    endforeach()
elseif(NOT CMAKE_INSTALL_COMPONENT)
    set(record "${run_binary_dir}/install_record.txt")
    set(destdir "$ENV{DESTDIR}")
    if(NOT destdir STREQUAL "")
        get_filename_component(destdir "${destdir}" ABSOLUTE)
    endif()
    if(EXISTS "${record}")
        file(STRINGS "${record}" lines)
        list(FIND lines "destdir:${destdir}" same_place)
        if(same_place GREATER -1)
            list(FILTER lines INCLUDE REGEX "^dir:")
            string(REGEX REPLACE "(^|;)dir:" "\\1" lines "${lines}")
            list(APPEND run_dirs_made ${lines})
        endif()
    endif()
    list(REMOVE_DUPLICATES run_dirs_made)
    list(TRANSFORM run_dirs_made PREPEND "\ndir:")
    list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "\nfile:" OUTPUT_VARIABLE files)
    string(REPLACE ";" "" lines "destdir:${destdir};${files};${run_dirs_made}")
    file(WRITE "${record}" "${lines}\n")
endif()
