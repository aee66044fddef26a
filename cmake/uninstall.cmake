# cmake --build BUILD_DIR --target uninstall: removes every file that the
# last install from BUILD_DIR put in place (its install_manifest.txt), under
# the same DESTDIR, and then each directory that an install from BUILD_DIR
# made (install_dirs.txt) and that is empty now, deepest first. Directories
# that were there before the install are left as they are.
#
# In: run_binary_dir.

set(manifest "${run_binary_dir}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "nothing to uninstall: ${manifest} is missing "
        "(it is written by cmake --install from this build directory)")
endif()
file(STRINGS "${manifest}" files)
foreach(file ${files})
    set(path "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
        if(EXISTS "${path}")
            message(FATAL_ERROR "cannot remove ${path}")
        endif()
    else()
        message(STATUS "Not there: ${path}")
    endif()
endforeach()
file(REMOVE "${manifest}")

set(record "${run_binary_dir}/install_dirs.txt")
if(EXISTS "${record}")
    file(STRINGS "${record}" dirs)
    # Deepest first: a child's path is longer than its parent's.
    set(by_depth "")
    foreach(dir ${dirs})
        string(LENGTH "${dir}" length)
        math(EXPR key "100000 - ${length}")
        list(APPEND by_depth "${key}|${dir}")
    endforeach()
    list(SORT by_depth)
    set(kept "")
    foreach(entry ${by_depth})
        string(REGEX REPLACE "^[0-9]+\\|" "" dir "${entry}")
        file(GLOB children LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
        list(FILTER children EXCLUDE REGEX "/\\.\\.?$")
        if(IS_DIRECTORY "${dir}" AND NOT children)
            message(STATUS "Removing the directory: ${dir}")
            execute_process(COMMAND rmdir "${dir}")
        elseif(IS_DIRECTORY "${dir}")
            list(APPEND kept "${dir}")
        endif()
    endforeach()
    if(kept)
        string(REPLACE ";" "\n" text "${kept}")
        file(WRITE "${record}" "${text}\n")
    else()
        file(REMOVE "${record}")
    endif()
endif()
