# Run last by an install from this build directory: writes its record,
# install_record.txt, which the uninstall reads. It holds the DESTDIR that
# the install used (made absolute), every file that it put in place and
# every directory that it made, each without DESTDIR, in lines of
# "destdir:", "file:" and "dir:". Only an install of everything writes it
# (cmake --install without --component): CPack's staging and the tests'
# installs name the component, so they leave the record of the user's last
# install as it is, and write no record of their own. Directories that an
# earlier install to the same place made are kept in the record, since this
# install found them there and left them.
#
# In: run_binary_dir, run_dirs_made (install_dirs.cmake), and CMake's own
# CMAKE_INSTALL_MANIFEST_FILES, what this install has put in place so far.

if(CMAKE_INSTALL_COMPONENT)
    return()
endif()
set(record "${run_binary_dir}/install_record.txt")
set(destdir "$ENV{DESTDIR}")
if(NOT destdir STREQUAL "")
    get_filename_component(destdir "${destdir}" ABSOLUTE)
endif()

set(dirs ${run_dirs_made})
if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    list(FIND lines "destdir:${destdir}" same_place)
    if(NOT same_place EQUAL -1)
        foreach(line ${lines})
            if(line MATCHES "^dir:(.*)$")
                list(APPEND dirs "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
endif()
list(REMOVE_DUPLICATES dirs)

set(text "destdir:${destdir}\n")
foreach(file ${CMAKE_INSTALL_MANIFEST_FILES})
    string(APPEND text "file:${file}\n")
endforeach()
foreach(dir ${dirs})
    string(APPEND text "dir:${dir}\n")
endforeach()
file(WRITE "${record}" "${text}")
