# Every install runs this before its first file (see CMakeLists.txt). It makes
# the directories that the files go in, and their missing parents, 0755 under
# any umask, which CMake's own mkdir takes from. An install of everything keeps
# a record for the uninstall: CMake's install_manifest.txt, which run_record()
# also writes after each rule, so that an install that fails half-way is undone
# too; and install_dirs.cmake, for DESTDIR, the prefix and the directories made.
# CPack and the tests name the component, and keep none. A user's path never
# goes in a CMake list, which a ';' or a '[' in it would break.
set(run_destdir "$ENV{DESTDIR}")
if(NOT run_destdir STREQUAL "" AND NOT IS_ABSOLUTE "${run_destdir}")
    message(FATAL_ERROR "DESTDIR is '${run_destdir}', a relative path: give it as an absolute "
        "one, so that the uninstall finds the same place. Nothing is installed.")
elseif(NOT CMAKE_INSTALL_PREFIX STREQUAL "" AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    message(FATAL_ERROR "The prefix is '${CMAKE_INSTALL_PREFIX}', a relative path: give it as "
        "an absolute one. Nothing is installed.")
elseif("${run_destdir}${CMAKE_INSTALL_PREFIX}" MATCHES "[\\]")  # CMake reads it as a '/'
    message(FATAL_ERROR "DESTDIR is '${run_destdir}' and the prefix '${CMAKE_INSTALL_PREFIX}': "
        "CMake's install cannot take a backslash in either, and nothing is installed")
endif()
get_filename_component(run_root "${run_destdir}${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# run_above counts the directories made for the prefix and its parents, and
# run_dirs lists those made under it, in order.
set(run_above 0)
function(run_record)
    if(CMAKE_INSTALL_COMPONENT OR NOT (run_made OR CMAKE_INSTALL_MANIFEST_FILES))
        return()
    endif()
    set(record "set(run_dirs ${run_dirs})\nset(run_above ${run_above})\n")
    foreach(var run_destdir run_root CMAKE_INSTALL_PREFIX)
        string(REGEX REPLACE "([\"$])" "\\\\\\1" value "${${var}}")
        string(APPEND record "set(${var} \"${value}\")\n")
    endforeach()
    file(WRITE "${run_binary_dir}/install_dirs.cmake" "${record}")
    string(REPLACE ";" "\n" files "${CMAKE_INSTALL_MANIFEST_FILES}")  # as CMake writes it
    file(WRITE "${run_binary_dir}/install_manifest.txt" "${files}")
endfunction()
function(run_mkdir path)
    execute_process(COMMAND mkdir -m 0755 "${path}" RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        run_record()
        message(FATAL_ERROR "the install cannot make the directory ${path}: ${why}")
    endif()
    set(run_made ON PARENT_SCOPE)
endfunction()
# Up to the first directory that is there, then down to the prefix again.
set(path "${run_root}")
while(NOT path STREQUAL "" AND NOT IS_DIRECTORY "${path}")
    math(EXPR run_above "${run_above} + 1")
    string(REGEX REPLACE "/[^/]*$" "" path "${path}")
endwhile()
while(NOT path STREQUAL run_root)
    string(LENGTH "${path}" length)
    string(SUBSTRING "${run_root}" ${length} -1 rest)
    string(REGEX MATCH "^/[^/]*" name "${rest}")
    string(APPEND path "${name}")
    run_mkdir("${path}")
endwhile()
set(run_zsh_dir site-functions)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(run_zsh_dir vendor-completions)
endif()
foreach(dir IN LISTS run_install_dirs ITEMS ${run_zsh_parent}/${run_zsh_dir})
    string(REGEX MATCHALL "[^/]+" names "${dir}")
    set(entry "")
    foreach(name IN LISTS names)
        string(APPEND entry "${name}/")
        if(NOT IS_DIRECTORY "${run_root}/${entry}")
            run_mkdir("${run_root}/${entry}")
            list(APPEND run_dirs "${entry}")
        endif()
    endforeach()
endforeach()
run_record()
