# cmake --build BUILD --target uninstall: it removes each file of BUILD's last
# install (install_manifest.txt), then each directory that the install made
# and that is empty now (cmake/install.cmake). Given another DESTDIR, or when
# it finds none of the files, it removes nothing, fails and keeps the record.
include("${run_binary_dir}/install_dirs.cmake" OPTIONAL RESULT_VARIABLE record)
if(NOT record)
    message(FATAL_ERROR "nothing installed from ${run_binary_dir} is left to uninstall")
endif()
get_filename_component(given "$ENV{DESTDIR}/." ABSOLUTE)
get_filename_component(run_destdir "${run_destdir}/." ABSOLUTE)
if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT given STREQUAL run_destdir)
    message(FATAL_ERROR "the last install put its files under '${run_destdir}', not under "
        "DESTDIR '${given}': nothing is removed. Uninstall with no DESTDIR.")
endif()
# A line a file, each the prefix, '/' and a name; CMake broke lines at ';' too.
file(READ "${run_binary_dir}/install_manifest.txt" text)
string(REPLACE ";" "\n" start "\n${CMAKE_INSTALL_PREFIX}/")
string(REPLACE "${start}" ";" files "\n${text}")
list(REMOVE_ITEM files "" "\n")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${run_root}/${file}" OR EXISTS "${run_root}/${file}")
        message(STATUS "Removing: ${run_root}/${file}")
        file(REMOVE "${run_root}/${file}")
        set(removed ON)
    endif()
endforeach()
# An install that failed before its first file leaves only directories.
if(files AND NOT removed)
    message(FATAL_ERROR "nothing removed: no file of the last install is under "
        "'${run_root}/'. The record is kept: ${record}")
endif()
# Each child comes before its parent, and rmdir keeps a directory not empty.
foreach(dir IN LISTS run_dirs)
    execute_process(COMMAND rmdir "${run_root}/${dir}" ERROR_QUIET)
endforeach()
set(path "${run_root}")
while(run_above GREATER 0)
    execute_process(COMMAND rmdir "${path}" ERROR_QUIET)
    string(REGEX REPLACE "/[^/]*$" "" path "${path}")
    math(EXPR run_above "${run_above} - 1")
endwhile()
file(REMOVE "${record}" "${run_binary_dir}/install_manifest.txt")
