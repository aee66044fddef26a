# This links the launcher statically against musl, through the specs file
# that Debian's musl-tools and musl-dev install for musl-gcc. g++ still
# compiles the source as C++. The specs replace the include path and the C
# library, and the launcher includes no C++ headers.
# The specs file is the one that musl-gcc itself passes. On Debian, musl-gcc
# is a link to a script of one exec that names it, as in
#   exec "${REALGCC:-mips64el-linux-gnuabi64-gcc}" "$@" -specs "/usr/lib/mips64el-linux-musl/musl-gcc.specs"
# That holds for each CPU that Debian 12 or 13 builds musl for (amd64, arm64,
# armel, armhf, i386, mips64el, mipsel, ppc64el, riscv64 and s390x).
# Without musl-gcc, the file is looked for under musl's tuple, which is
# gcc's multiarch with musl in place of gnu (x86_64-linux-musl,
# arm-linux-musleabihf). Where the multiarch names an ABI that musl's tuple
# leaves out (mips64el-linux-gnuabi64 and mips64el-linux-musl), the tuple
# ends at musl. The CPU's name alone (armv7l, mips64) does not find it.
find_program(RUN_MUSL_GCC musl-gcc)
set(musl_gcc_specs "")
if(RUN_MUSL_GCC)
    file(READ ${RUN_MUSL_GCC} musl_gcc_script LIMIT 4096)
    if(musl_gcc_script MATCHES "-specs \"([^\"]+)\"")
        set(musl_gcc_specs ${CMAKE_MATCH_1})
    endif()
endif()
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-multiarch
    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REPLACE "-gnu" "-musl" musl_multiarch "${multiarch}")
string(REGEX REPLACE "-gnu.*$" "-musl" musl_bare_multiarch "${multiarch}")
get_filename_component(musl_gcc_specs_dir "${musl_gcc_specs}" DIRECTORY)
find_file(RUN_MUSL_SPECS musl-gcc.specs
    PATHS ${musl_gcc_specs_dir} /usr/lib/${musl_multiarch} /usr/lib/${musl_bare_multiarch}
        /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
    NO_DEFAULT_PATH REQUIRED)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_C_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "the musl build needs gcc and g++ (a specs file is gcc's)")
endif()
target_compile_options(run PRIVATE -specs=${RUN_MUSL_SPECS})
target_link_options(run PRIVATE -specs=${RUN_MUSL_SPECS} -static)

# The execvp of musl lacks the shell fallback for files that are in no
# executable format. The code in compat/musl supplies it under every execve
# call of the launcher.
target_sources(run PRIVATE compat/musl/exec_script.cpp)
target_link_options(run PRIVATE -Wl,--wrap=execve)

# This is the link that touches the fewest pages, as measured by bench/run
# (bench/README.md has the runs of the PIE and RELRO links). It has one read-only segment for the
# headers, code and constants instead of three (-z noseparate-code saves two
# page faults a start), and it has no RELRO (which saves one more). RELRO
# buys nothing here. The static start-up of musl write-protects no segment,
# with PIE or without, so the segment stays writable all the same. And -z now
# has nothing to bind in a static program. The link is not PIE either. A
# static PIE costs more instructions a start than the launcher's own, because
# rcrt1.o relocates the program before main, and it only moves where a
# program that execs at once is loaded. Debian's musl-gcc.specs
# cannot make a static PIE, so it would also need a specs file of the
# project's own. Section garbage collection was measured as well, and it
# saved no page. A builder's flags come after these and win (see
# CMakeLists.txt): LDFLAGS="-Wl,-z,relro" gives the program its RELRO segment.
target_link_options(run PRIVATE LINKER:-z,noseparate-code LINKER:-z,norelro)

# The C library that is linked in, for the package's Static-Built-Using field.
get_filename_component(musl_lib_dir ${RUN_MUSL_SPECS} DIRECTORY)
set(RUN_STATIC_LIBC ${musl_lib_dir}/libc.a)
