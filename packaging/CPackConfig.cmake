# This makes a .deb and a .tar.gz of what `cmake --install` puts under /usr.
set(CPACK_PACKAGE_NAME run)
set(CPACK_PACKAGE_VENDOR "The run developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "run puts SIGINT and SIGQUIT back to their default action and execs a\n"
    "command in its own place, so that a script's background job can be\n"
    "interrupted and quit again.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Both archives are staged with DESTDIR and with the prefix /usr itself. What
# the prefix chooses when installing (the completion directory for zsh) is
# then chosen in the same way for both.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# The staging installs the component that every rule is in. That way it
# writes no record over the record of the user's last install from this build
# directory (see cmake/install.cmake).
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};run;/")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# The program is stripped once it is staged, as dh_strip strips it. It loses
# its symbols and the compilers' .comment section (see packaging/strip.cmake).
set(CPACK_STRIP_FILES OFF)
set(CPACK_RUN_STRIP "${CMAKE_STRIP}")
# Each archive gets a checksum file beside it, for sha256sum -c FILE.sha256.
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The archives are reproducible, and README.md says what that promises. The
# modes are set here. The times are set through SOURCE_DATE_EPOCH, which must
# be in the environment of cpack itself. The project config file, which cpack
# reads and cmake does not, sets it for CPack and for the dpkg-deb and tar
# that run after it. (CMake makes the parents of an installed directory under
# the umask, so the modes are set again once all is staged. That needs CPack
# 3.19 or later.)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/modes.cmake
    ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
# The archives are the same on any file system (packaging/archives.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/archives.cmake)
find_program(RUN_DPKG_PARSECHANGELOG dpkg-parsechangelog)
set(RUN_RELEASE_EPOCH "")
if(RUN_DPKG_PARSECHANGELOG)
    execute_process(
        COMMAND ${RUN_DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/packaging/changelog -S Timestamp
        OUTPUT_VARIABLE RUN_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(RUN_RELEASE_EPOCH MATCHES "^[0-9]+$")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake.in source_date.cmake @ONLY)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/source_date.cmake)
else()
    message(WARNING "dpkg-parsechangelog (Debian: dpkg-dev) cannot read the changelog's date: "
        "the archives take the times of the build unless SOURCE_DATE_EPOCH is set")
endif()

# The .deb is named by dpkg's architecture (run_VERSION_arm64.deb). The
# tarball is named by the CPU (run-VERSION-Linux-aarch64.tar.gz), and it holds
# its files under a directory of the same name.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RUN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

if(RUN_STATIC_LIBC)
    # The program is linked statically, so it has no Depends. Instead,
    # Static-Built-Using names the source package of the C library that went
    # into the binary. Built-Using is for licence compliance alone (see
    # deb-control(5)). Static-Built-Using is the field for static linking, and
    # dpkg 1.21.3 and later know it.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${RUN_LINTIAN_DIR} RENAME run)
    find_program(RUN_DPKG_QUERY dpkg-query)
    set(CPACK_RUN_STATIC_BUILT_USING "")
    # dpkg knows the file by its own path, without "..".
    get_filename_component(static_libc "${RUN_STATIC_LIBC}" REALPATH)
    if(RUN_DPKG_QUERY)
        execute_process(COMMAND ${RUN_DPKG_QUERY} -S ${static_libc}
            OUTPUT_VARIABLE owner RESULT_VARIABLE owner_status ERROR_QUIET)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        if(owner_status EQUAL 0)
            execute_process(
                COMMAND ${RUN_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" ${owner}
                OUTPUT_VARIABLE CPACK_RUN_STATIC_BUILT_USING OUTPUT_STRIP_TRAILING_WHITESPACE)
        endif()
    endif()
    if(CPACK_RUN_STATIC_BUILT_USING)
        # CPack has no variable for the field, so the .deb gets it once made.
        message(STATUS "Static-Built-Using: ${CPACK_RUN_STATIC_BUILT_USING}")
    else()
        message(WARNING "no Static-Built-Using field: dpkg-query cannot tell which package "
            "holds ${RUN_STATIC_LIBC}")
    endif()
else()
    # The package depends on the C library, as dpkg-shlibdeps finds it.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
