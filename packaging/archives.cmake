# CPack runs this after each generator has made its archive. It makes the
# archive the same whatever the file system of the build:
#   - the .deb's Installed-Size is counted as dpkg-gencontrol counts it,
#     from the files' sizes and not from the disk blocks that they take,
#     which CPack reads and which differ from one file system to another;
#     and the .deb names the C library that it links statically in
#     Static-Built-Using, which CPack has no variable for;
#   - the tarball's entries are sorted by name, where CPack writes them in
#     the order that the staging directory is read.
function(run_or_stop)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}: ${status}")
    endif()
endfunction()

# This counts the installed size in KiB, as dpkg-gencontrol does. Each file
# and symbolic link counts its size rounded up to a KiB, and each directory
# counts 1, the top one included. DEBIAN holds the control files, which are
# not part of the package's files.
function(run_installed_size tree out)
    file(GLOB_RECURSE entries RELATIVE "${tree}" LIST_DIRECTORIES true "${tree}/*")
    set(kib 1)
    foreach(entry ${entries})
        if(entry STREQUAL "DEBIAN" OR entry MATCHES "^DEBIAN/")
            continue()
        endif()
        set(path "${tree}/${entry}")
        if(IS_SYMLINK "${path}")
            file(READ_SYMLINK "${path}" target)
            string(LENGTH "${target}" size)
        elseif(IS_DIRECTORY "${path}")
            math(EXPR kib "${kib} + 1")
            continue()
        else()
            file(SIZE "${path}" size)
        endif()
        math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endforeach()
    set(${out} ${kib} PARENT_SCOPE)
endfunction()

foreach(package ${CPACK_PACKAGE_FILES})
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    if(package MATCHES "\\.deb$")
        run_or_stop(dpkg-deb -R "${package}" "${tree}")
        file(READ "${tree}/DEBIAN/control" control)
        string(STRIP "${control}" control)
        run_installed_size("${tree}" kib)
        string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${kib}" control
            "${control}")
        if(CPACK_RUN_STATIC_BUILT_USING)
            string(APPEND control "\nStatic-Built-Using: ${CPACK_RUN_STATIC_BUILT_USING}")
        endif()
        file(WRITE "${tree}/DEBIAN/control" "${control}\n")
        # The files are unpacked and written under the caller's umask. So the
        # modes go back to the package's own: directories and executables
        # 0755, the rest 0644.
        run_or_stop(chmod -R u=rwX,go=rX "${tree}")
        run_or_stop(dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}")
    elseif(package MATCHES "\\.tar\\.gz$")
        # GNU tar, as root or not, keeps the modes (-p) and the times. The new
        # archive has CPack's owner, format and times, in name order.
        file(MAKE_DIRECTORY "${tree}")
        run_or_stop(tar -xpzf "${package}" -C "${tree}")
        set(mtime "")
        if(DEFINED ENV{SOURCE_DATE_EPOCH})
            set(mtime "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
        endif()
        # CPack's tarball holds TOP/usr and what is under it, not TOP itself.
        file(GLOB top RELATIVE "${tree}" "${tree}/*/*")
        execute_process(
            COMMAND tar --sort=name --format=ustar --owner=root:0 --group=root:0 ${mtime}
                -C "${tree}" -cf - ${top}
            COMMAND gzip -9n
            OUTPUT_FILE "${package}" RESULTS_VARIABLE statuses)
        if(NOT statuses STREQUAL "0;0")
            message(FATAL_ERROR "the sorted tarball ${package}: tar and gzip ended ${statuses}")
        endif()
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
