# Every install runs this first (CMakeLists.txt). It makes each directory that
# a file goes in, and its missing parents, 0755 under any umask, as CMake does
# not. An install of everything records, after each rule too, what it placed
# (install_manifest.txt) and made (install_dirs.cmake), so that the uninstall
# undoes even a half-way install; CPack and the tests name the component, and
# keep none. A user's path never goes in a CMake list, which ';' or '[' breaks.
set(run_destdir "$ENV{DESTDIR}")
if(NOT "${run_destdir}" MATCHES "^(/|$)" OR NOT "${CMAKE_INSTALL_PREFIX}" MATCHES "^(/|$)")
    message(FATAL_ERROR "DESTDIR is '${run_destdir}' and the prefix '${CMAKE_INSTALL_PREFIX}': "
        "give each as an absolute path, for the uninstall to find. Nothing is installed.")
elseif("${run_destdir}${CMAKE_INSTALL_PREFIX}" MATCHES "[\\]")  # CMake reads it as a '/'
    message(FATAL_ERROR "DESTDIR is '${run_destdir}' and the prefix '${CMAKE_INSTALL_PREFIX}': "
        "CMake's install cannot take a backslash in either, and nothing is installed")
endif()
get_filename_component(run_root "${run_destdir}${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# run_above counts the directories made for the prefix and its parents, and
# run_dirs lists those under it. An install over the last one keeps them.
set(run_above 0)
function(run_earlier root)  # where the last install's record holds, all of it there
    include("${run_binary_dir}/install_dirs.cmake" OPTIONAL RESULT_VARIABLE found)
    foreach(dir IN LISTS run_dirs ITEMS .)
        if(NOT found OR NOT run_root STREQUAL root OR NOT IS_DIRECTORY "${root}/${dir}")
            return()
        endif()
    endforeach()
    set(run_dirs "${run_dirs}" PARENT_SCOPE)
    set(run_above ${run_above} PARENT_SCOPE)
endfunction()
run_earlier("${run_root}")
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
set(path "${run_root}")  # up to the first directory there, then down again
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
            list(INSERT run_dirs 0 "${entry}")  # each child before its parent
        endif()
    endforeach()
endforeach()
run_record()
