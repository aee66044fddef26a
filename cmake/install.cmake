# Included by every install twice. First, before any file: the directories
# that files go in, and their parents, made 0755 whatever the umask (CMake
# would use it), DESTDIR's own among them; those already there keep their
# modes. zsh's waits for the prefix: Debian's vendor-completions under /usr,
# else site-functions. Last, in an install of everything (CPack's and the
# tests' name the component): install_record.txt for the uninstall, lines
# of destdir: (absolute), file: and dir: (without DESTDIR), and stage: (the
# directories made for DESTDIR itself). A directory of an earlier install to
# the same place is kept in the record only where a file that it recorded
# beneath it was still there, for this install to replace.
if(NOT DEFINED run_dirs_made)
    set(destdir "$ENV{DESTDIR}")
    # The uninstall runs in the build directory, which a relative DESTDIR
    # would be taken from: the same words would name another place.
    if(NOT destdir STREQUAL "" AND NOT IS_ABSOLUTE "${destdir}")
        message(FATAL_ERROR "DESTDIR is '${destdir}', a relative path: give it as an absolute "
            "one (DESTDIR=\"$PWD/${destdir}\"), so that the uninstall finds the same place")
    endif()

    # Each directory missing on the way down to PATH, under BASE, made 0755;
    # the ones made go to the list named OUT, without BASE.
    function(run_make_path base path out)
        string(REPLACE "/" ";" parts "${path}")
        set(made ${${out}})
        set(at "")
        foreach(part ${parts})
            string(APPEND at "/${part}")
            if(NOT IS_DIRECTORY "${base}${at}")
                execute_process(COMMAND mkdir -m 0755 "${base}${at}"
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
                if(failed)
                    string(STRIP "${why}" why)
                    message(FATAL_ERROR "the install cannot make the directory ${base}${at}: ${why}")
                endif()
                list(APPEND made "${at}")
            endif()
        endforeach()
        set(${out} ${made} PARENT_SCOPE)
    endfunction()

    set(run_stage_made "")
    if(NOT destdir STREQUAL "")
        get_filename_component(destdir "${destdir}" ABSOLUTE)
        run_make_path("" "${destdir}" run_stage_made)
    endif()
    set(run_zsh_dir site-functions)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(run_zsh_dir vendor-completions)
    endif()
    set(run_dirs_made "")
    foreach(dir ${run_install_dirs} ${run_zsh_parent}/${run_zsh_dir})
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_INSTALL_PREFIX}")
        run_make_path("${destdir}" "${dir}" run_dirs_made)
    endforeach()

    # What an earlier install to the same place made and this one replaces.
    set(record "${run_binary_dir}/install_record.txt")
    if(NOT CMAKE_INSTALL_COMPONENT AND EXISTS "${record}")
        file(STRINGS "${record}" lines)
        list(FIND lines "destdir:${destdir}" same_place)
        if(same_place GREATER -1)
            foreach(line ${lines})
                if(line MATCHES "^(file|dir|stage):(.*)$")
                    list(APPEND earlier_${CMAKE_MATCH_1}s "${CMAKE_MATCH_2}")
                endif()
            endforeach()
            set(present "")  # the earlier files still there, which this install replaces
            foreach(file ${earlier_files})
                if(EXISTS "${destdir}${file}" OR IS_SYMLINK "${destdir}${file}")
                    list(APPEND present "${file}")
                endif()
            endforeach()
            foreach(dir ${earlier_dirs})
                foreach(file ${present})
                    string(FIND "${file}" "${dir}/" at)
                    if(at EQUAL 0)
                        list(APPEND run_dirs_made "${dir}")
                        break()
                    endif()
                endforeach()
            endforeach()
            if(present)  # DESTDIR and its parents hold every file
                list(APPEND run_stage_made ${earlier_stages})
            endif()
        endif()
    endif()
elseif(NOT CMAKE_INSTALL_COMPONENT)
    set(lines "destdir:${destdir}")
    foreach(kind_list file:CMAKE_INSTALL_MANIFEST_FILES dir:run_dirs_made stage:run_stage_made)
        string(REPLACE ":" ";" pair "${kind_list}")
        list(GET pair 0 kind)
        list(GET pair 1 list)
        list(REMOVE_DUPLICATES ${list})
        foreach(item ${${list}})
            string(APPEND lines "\n${kind}:${item}")
        endforeach()
    endforeach()
    file(WRITE "${record}" "${lines}\n")
endif()
