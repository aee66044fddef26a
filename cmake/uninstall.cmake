# This runs for cmake --build BUILD --target uninstall. It removes each file
# of the last install from BUILD, as the record of that install lists them
# (see cmake/install.cmake). The files go from under the DESTDIR that the
# install used. Then each directory made there that is empty now goes too,
# DESTDIR's own included. If it is given another DESTDIR, or finds none of the
# files, it removes nothing and fails, and the record is kept.
set(record "${run_binary_dir}/install_record.cmake")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing installed from ${run_binary_dir} is left to uninstall")
endif()
include("${record}")  # destdir, prefix, dirs, files, above
set(given "$ENV{DESTDIR}")
if(NOT given STREQUAL "" AND NOT IS_ABSOLUTE "${given}")
    message(FATAL_ERROR "DESTDIR is '${given}', a relative path, which the install refuses too: "
        "nothing is removed. Uninstall with no DESTDIR.")
endif()
if(NOT given STREQUAL "")
    get_filename_component(given "${given}" ABSOLUTE)
    string(REGEX REPLACE "/$" "" given "${given}")
endif()
if(NOT given STREQUAL "" AND NOT given STREQUAL destdir)
    message(FATAL_ERROR "the last install put its files under '${destdir}/', not under "
        "DESTDIR '${given}': nothing is removed. Uninstall with no DESTDIR.")
endif()

# This gives the path of ENTRY of the record, under the prefix or under DESTDIR.
function(run_path out entry)
    set(${out} "${destdir}${prefix}/${entry}" PARENT_SCOPE)
    if(IS_ABSOLUTE "${entry}")
        set(${out} "${destdir}${entry}" PARENT_SCOPE)
    endif()
endfunction()

set(removed OFF)
foreach(file IN LISTS files)
    run_path(path "${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
        set(removed ON)
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            message(FATAL_ERROR "cannot remove ${path}; the record is kept")
        endif()
    endif()
endforeach()
# A record without files comes from an install that failed before its first
# file. Only its directories are left.
if(files AND NOT removed)
    message(FATAL_ERROR "nothing removed: no file of the last install is under "
        "'${destdir}${prefix}/'. The record is kept: ${record}")
endif()

# The directories go in the reverse of the order that they were made in, so
# each child goes before its parent. Then the prefix's own directory and its
# parents go. rmdir keeps any directory that is not empty.
function(run_rmdir path)
    execute_process(COMMAND rmdir "${path}" RESULT_VARIABLE kept ERROR_QUIET)
    if(NOT kept)
        message(STATUS "Removed the directory: ${path}")
    endif()
endfunction()
list(REVERSE dirs)
foreach(dir IN LISTS dirs)
    run_path(path "${dir}")
    run_rmdir("${path}")
endforeach()
set(path "${destdir}${prefix}")
while(above GREATER 0)
    run_rmdir("${path}")
    string(REGEX REPLACE "/[^/]*$" "" path "${path}")
    math(EXPR above "${above} - 1")
endwhile()
file(REMOVE "${record}")
