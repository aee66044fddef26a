# Every install includes this file before its first file (see
# CMakeLists.txt). It makes the directories that the files go in, and their
# parents, including DESTDIR's own. Each one is made 0755 whatever the umask,
# as in a Debian package. (CMake would make them under the umask.) The
# directories that are already there keep their modes. The directory for zsh
# waits for the prefix: it is Debian's vendor-completions under /usr, and
# site-functions elsewhere.
#
# run_record() writes down what the install has put in place so far. It
# runs here and after each install rule, so an install that fails half-way
# leaves a record of what it did place. The record is install_record.cmake in
# the build directory, and the uninstall reads it (cmake/uninstall.cmake). It
# is CMake code that sets five variables. The variables destdir and prefix
# hold the values that the install took. The variables files and dirs hold
# paths relative to the prefix, or absolute paths under DESTDIR. The variable
# above holds the number of directories made for the prefix: the prefix's own
# directory and those of its parents that were missing.
#
# DESTDIR and the prefix never go into a CMake list, which would split them
# at a ';'. Only the project's own relative names do.
#
# Only an install of everything keeps a record. The installs of CPack and of
# the tests name the component, so they keep none. An install to the same
# place as the last one keeps in its record the files of the last one that
# are still there, and the directories above them.
# An install that has put nothing in place leaves the record as it was.
set(run_destdir "$ENV{DESTDIR}")
set(run_prefix "${CMAKE_INSTALL_PREFIX}")
# The uninstall runs in the build directory, and a relative DESTDIR would be
# taken from there. The same words would then name another place.
if(NOT run_destdir STREQUAL "" AND NOT IS_ABSOLUTE "${run_destdir}")
    message(FATAL_ERROR "DESTDIR is '${run_destdir}', a relative path: give it as an absolute "
        "one (DESTDIR=\"$PWD/${run_destdir}\"), so that the uninstall finds the same place")
endif()
# CMake's install reads a backslash in DESTDIR as a slash, and fails on one
# in the prefix.
string(FIND "${run_destdir}${run_prefix}" "\\" backslash)
if(backslash GREATER -1)
    message(FATAL_ERROR "DESTDIR is '${run_destdir}' and the prefix '${run_prefix}': CMake's "
        "install cannot take a backslash in either, and nothing is installed")
endif()
foreach(var run_destdir run_prefix)
    if(NOT ${var} STREQUAL "")
        get_filename_component(${var} "${${var}}" ABSOLUTE)
        string(REGEX REPLACE "/$" "" ${var} "${${var}}")
    endif()
endforeach()
set(run_record_file "${run_binary_dir}/install_record.cmake")
set(run_files "")
set(run_dirs "")
set(run_above 0)
set(run_made OFF)

# This gives the path of ENTRY of a record, under the prefix or under DESTDIR.
function(run_path out entry)
    if(IS_ABSOLUTE "${entry}")
        set(${out} "${run_destdir}${entry}" PARENT_SCOPE)
    else()
        set(${out} "${run_destdir}${run_prefix}/${entry}" PARENT_SCOPE)
    endif()
endfunction()

# This gives TEXT as a quoted CMake argument.
function(run_quote out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(run_record)
    if(CMAKE_INSTALL_COMPONENT)
        return()
    endif()
    # CMake's list of the files placed so far is split at any ';' in the
    # prefix. Each path is cut back to its part under the prefix first.
    string(REPLACE ";${CMAKE_INSTALL_PREFIX}/" ";" placed ";${CMAKE_INSTALL_MANIFEST_FILES}")
    set(files ${run_files} ${placed})
    if(NOT files AND NOT run_made)
        return()
    endif()
    list(REMOVE_DUPLICATES files)
    run_quote(destdir "${run_destdir}")
    run_quote(prefix "${run_prefix}")
    run_quote(dirs "${run_dirs}")
    run_quote(files "${files}")
    file(WRITE "${run_record_file}" "set(destdir ${destdir})\nset(prefix ${prefix})\n"
        "set(dirs ${dirs})\nset(files ${files})\nset(above ${run_above})\n")
endfunction()

# This makes the directory PATH. Its parent must already be there.
function(run_mkdir path)
    execute_process(COMMAND mkdir -m 0755 "${path}" RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        run_record()
        string(STRIP "${why}" why)
        message(FATAL_ERROR "the install cannot make the directory ${path}: ${why}")
    endif()
    set(run_made ON PARENT_SCOPE)
endfunction()

# This finds what the last install put in the same place and is still there.
# This install finds those directories in place, so it would not record them.
function(run_earlier)
    include("${run_record_file}")
    if(NOT destdir STREQUAL run_destdir OR NOT prefix STREQUAL run_prefix)
        return()
    endif()
    set(present "")
    foreach(file IN LISTS files)
        run_path(path "${file}")
        if(EXISTS "${path}" OR IS_SYMLINK "${path}")
            list(APPEND present "${file}")
        endif()
    endforeach()
    if(NOT present)
        return()
    endif()
    set(kept "")
    foreach(dir IN LISTS dirs)
        foreach(file IN LISTS present)
            string(FIND "${file}" "${dir}/" at)
            if(at EQUAL 0)
                list(APPEND kept "${dir}")
                break()
            endif()
        endforeach()
    endforeach()
    set(run_files "${present}" PARENT_SCOPE)
    set(run_dirs "${kept}" PARENT_SCOPE)
    set(run_above ${above} PARENT_SCOPE)
endfunction()
if(NOT CMAKE_INSTALL_COMPONENT AND EXISTS "${run_record_file}")
    run_earlier()
endif()

# This makes the prefix's own directory and its parents. It goes up to the
# first one that is there, and then down again, making each one.
set(root "${run_destdir}${run_prefix}")
set(path "${root}")
while(NOT path STREQUAL "" AND NOT IS_DIRECTORY "${path}")
    math(EXPR run_above "${run_above} + 1")
    string(REGEX REPLACE "/[^/]*$" "" path "${path}")
endwhile()
while(NOT path STREQUAL root)
    string(LENGTH "${path}" length)
    string(SUBSTRING "${root}" ${length} -1 rest)
    string(REGEX MATCH "^/[^/]*" name "${rest}")
    string(APPEND path "${name}")
    run_mkdir("${path}")
endwhile()

set(run_zsh_dir site-functions)
if(run_prefix STREQUAL "/usr")
    set(run_zsh_dir vendor-completions)
endif()
foreach(dir IN LISTS run_install_dirs ITEMS ${run_zsh_parent}/${run_zsh_dir})
    string(REGEX MATCHALL "[^/]+" names "${dir}")
    set(entry "")
    foreach(name IN LISTS names)
        if(entry STREQUAL "" AND NOT IS_ABSOLUTE "${dir}")
            set(entry "${name}")
        else()
            string(APPEND entry "/${name}")
        endif()
        run_path(path "${entry}")
        if(NOT IS_DIRECTORY "${path}")
            run_mkdir("${path}")
            list(APPEND run_dirs "${entry}")
        endif()
    endforeach()
endforeach()
run_record()
