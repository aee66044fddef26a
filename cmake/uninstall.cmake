# cmake --build BUILD --target uninstall: each file of the last install from
# BUILD (its record, cmake/install.cmake) goes from under the DESTDIR it used,
# then each directory made there that is empty now, DESTDIR's own too. Given
# another DESTDIR, or finding none of the files, it removes nothing and
# fails, keeping the record.
set(record "${run_binary_dir}/install_record.txt")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing installed from ${run_binary_dir} is left to uninstall")
endif()
file(STRINGS "${record}" lines)
foreach(line ${lines})
    if(line MATCHES "^(destdir|file|dir|stage):(.*)$")
        list(APPEND ${CMAKE_MATCH_1}s "${CMAKE_MATCH_2}")
    endif()
endforeach()
set(given "$ENV{DESTDIR}")
if(NOT given STREQUAL "" AND NOT IS_ABSOLUTE "${given}")
    message(FATAL_ERROR "DESTDIR is '${given}', a relative path, which the install refuses too: "
        "nothing is removed. Uninstall with no DESTDIR.")
endif()
if(NOT given STREQUAL "")
    get_filename_component(given "${given}" ABSOLUTE)
endif()
if(NOT given STREQUAL "" AND NOT given STREQUAL destdirs)
    message(FATAL_ERROR "the last install put its files under '${destdirs}/', not under "
        "DESTDIR '${given}': nothing is removed. Uninstall with no DESTDIR.")
endif()
foreach(file ${files})
    set(path "${destdirs}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
        list(APPEND removed "${path}")
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            message(FATAL_ERROR "cannot remove ${path}; the record is kept")
        endif()
    endif()
endforeach()
if(NOT removed)
    message(FATAL_ERROR "nothing removed: no file of the last install is under "
        "'${destdirs}/'. The record is kept: ${record}")
endif()
# Each child before its parent, DESTDIR's own last; rmdir keeps what is
# not empty.
list(TRANSFORM dirs PREPEND "${destdirs}")
list(SORT dirs ORDER DESCENDING)
list(SORT stages ORDER DESCENDING)
foreach(dir ${dirs} ${stages})
    execute_process(COMMAND rmdir "${dir}" RESULT_VARIABLE kept ERROR_QUIET)
    if(NOT kept)
        message(STATUS "Removed the directory: ${dir}")
    endif()
endforeach()
file(REMOVE "${record}")
