# cmake --build BUILD --target uninstall: removes each file of the last
# install from BUILD (its record, cmake/install.cmake) under the DESTDIR that
# it used, then each directory that an install there made and that is empty
# now. Given another DESTDIR, or finding none of the files, it removes
# nothing and fails; the record goes once every file is gone.
set(record "${run_binary_dir}/install_record.txt")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing installed from ${run_binary_dir} is left to uninstall")
endif()
file(STRINGS "${record}" lines)
foreach(line ${lines})
    if(line MATCHES "^(destdir|file|dir):(.*)$")
        list(APPEND ${CMAKE_MATCH_1}s "${CMAKE_MATCH_2}")
    endif()
endforeach()
get_filename_component(given "$ENV{DESTDIR}" ABSOLUTE)
if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT given STREQUAL destdirs)
    message(FATAL_ERROR "the last install put its files under DESTDIR '${destdirs}', not "
        "'${given}': nothing is removed. Uninstall with no DESTDIR.")
endif()
foreach(file ${files})
    if(IS_SYMLINK "${destdirs}${file}" OR EXISTS "${destdirs}${file}")
        message(STATUS "Removing: ${destdirs}${file}")
        file(REMOVE "${destdirs}${file}")
        list(APPEND removed "${file}")
        if(IS_SYMLINK "${destdirs}${file}" OR EXISTS "${destdirs}${file}")
            message(FATAL_ERROR "cannot remove ${destdirs}${file}; the record is kept")
        endif()
    endif()
endforeach()
if(NOT removed)
    message(FATAL_ERROR "nothing removed: no file of the last install is under DESTDIR "
        "'${destdirs}'. The record is kept: ${record}")
endif()
list(SORT dirs ORDER DESCENDING)  # each child before its parent; rmdir keeps what is not empty
foreach(dir ${dirs})
    execute_process(COMMAND rmdir "${destdirs}${dir}" RESULT_VARIABLE kept ERROR_QUIET)
    if(NOT kept)
        message(STATUS "Removed the directory: ${destdirs}${dir}")
    endif()
endforeach()
file(REMOVE "${record}")
