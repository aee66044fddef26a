# cmake --build BUILD_DIR --target uninstall: removes every file that the
# last install from BUILD_DIR put in place, from where it put them, and then
# each directory that an install there made and that is empty now, deepest
# first; directories that were there before stay. What and where come from
# the install's record, BUILD_DIR/install_record.txt (install_record.cmake).
#
# The files are removed under the DESTDIR that the install used. A DESTDIR
# in the environment must be that one: given another, the uninstall says
# where the files went and removes nothing. A run that removes nothing fails,
# naming the place it looked, and keeps the record; the record goes once
# every file that it lists is gone.
#
# In: run_binary_dir.

set(record "${run_binary_dir}/install_record.txt")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing installed from ${run_binary_dir} is left to uninstall: it "
        "holds no record of an install (install_record.txt), which cmake --install from it "
        "writes and an uninstall of every file removes")
endif()
file(STRINGS "${record}" lines)
set(destdir "")
set(files "")
set(dirs "")
foreach(line ${lines})
    if(line MATCHES "^destdir:(.*)$")
        set(destdir "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^file:(.*)$")
        list(APPEND files "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^dir:(.*)$")
        list(APPEND dirs "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(destdir STREQUAL "")
    set(where "under / (the install had no DESTDIR)")
else()
    set(where "under DESTDIR=${destdir}")
endif()

set(given "$ENV{DESTDIR}")
if(NOT given STREQUAL "")
    get_filename_component(given "${given}" ABSOLUTE)
endif()
if(NOT given STREQUAL "" AND NOT given STREQUAL destdir)
    message(FATAL_ERROR "the last install from ${run_binary_dir} put its files ${where}, "
        "not under DESTDIR=${given}: nothing is removed. Uninstall with no DESTDIR, and the "
        "files go from where they were installed.")
endif()

set(removed 0)
foreach(file ${files})
    set(path "${destdir}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
        if(IS_SYMLINK "${path}" OR EXISTS "${path}")
            message(FATAL_ERROR "cannot remove ${path}; the record is kept")
        endif()
        math(EXPR removed "${removed} + 1")
    else()
        message(STATUS "Not there: ${path}")
    endif()
endforeach()
if(removed EQUAL 0)
    list(LENGTH files count)
    message(FATAL_ERROR "nothing removed: none of the ${count} files that the last install "
        "from ${run_binary_dir} put in place is there ${where}. The record is kept "
        "(${record}); a new install from ${run_binary_dir} replaces it.")
endif()

# Deepest first: a child's path is longer than its parent's.
set(by_depth "")
foreach(dir ${dirs})
    string(LENGTH "${dir}" length)
    math(EXPR key "100000 - ${length}")
    list(APPEND by_depth "${key}|${dir}")
endforeach()
list(SORT by_depth)
foreach(entry ${by_depth})
    string(REGEX REPLACE "^[0-9]+\\|" "" dir "${entry}")
    set(path "${destdir}${dir}")
    file(GLOB children LIST_DIRECTORIES true "${path}/*" "${path}/.*")
    list(FILTER children EXCLUDE REGEX "/\\.\\.?$")
    if(IS_DIRECTORY "${path}" AND NOT children)
        message(STATUS "Removing the directory: ${path}")
        execute_process(COMMAND rmdir "${path}")
    endif()
endforeach()
file(REMOVE "${record}")
