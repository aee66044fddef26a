# The launcher linked statically against musl, through the specs file that
# Debian's musl-tools installs for musl-gcc. g++ still compiles the source
# as C++: the specs replace the include path and the C library, and the
# launcher includes no C++ headers.
# Debian keeps it under musl's multiarch tuple, which is the toolchain's own
# with musl for gnu (x86_64-linux-musl, arm-linux-musleabihf,
# powerpc64le-linux-musl): the CPU's name alone (armv7l, ppc64le) is not it.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-multiarch
    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REPLACE "-gnu" "-musl" musl_multiarch "${multiarch}")
find_file(RUN_MUSL_SPECS musl-gcc.specs
    PATHS /usr/lib/${musl_multiarch} /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl
        /usr/lib/musl/lib /usr/local/musl/lib
    NO_DEFAULT_PATH REQUIRED)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_C_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "the musl build needs gcc and g++ (a specs file is gcc's)")
endif()
target_compile_options(run PRIVATE -specs=${RUN_MUSL_SPECS})
target_link_options(run PRIVATE -specs=${RUN_MUSL_SPECS} -static)

# musl's execvp lacks the shell fallback for files that are no executable
# format; compat/musl supplies it under every execve call of the launcher.
target_sources(run PRIVATE compat/musl/exec_script.cpp)
target_link_options(run PRIVATE -Wl,--wrap=execve)

# The link that touches the fewest pages, by measurement (bench/run; the
# figures are in bench/README.md): one read-only segment for headers,
# code and constants instead of three (-z noseparate-code, two page faults
# less a start), and no RELRO (one less). RELRO buys nothing here: musl's
# static start-up write-protects no segment, with PIE or without, so the
# segment stays writable all the same, and -z now has nothing to bind in a
# static program. The link is not PIE either. A static PIE costs 776
# instructions a start (rcrt1.o relocates the program before main), 40 %
# more than the launcher's own, and it only moves where a program that
# execs at once is loaded. Debian's musl-gcc.specs cannot make a static
# PIE, so it would also need a specs file of the project's own. Section
# garbage collection was measured as well and saved no page. A builder's
# flags come after these and win (CMakeLists.txt): LDFLAGS="-Wl,-z,relro"
# gives the program its RELRO segment.
target_link_options(run PRIVATE LINKER:-z,noseparate-code LINKER:-z,norelro)

# The C library that is linked in, for the package's Static-Built-Using field.
get_filename_component(musl_lib_dir ${RUN_MUSL_SPECS} DIRECTORY)
set(RUN_STATIC_LIBC ${musl_lib_dir}/libc.a)
