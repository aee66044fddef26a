# The launcher linked statically against musl, through the specs file that
# Debian's musl-tools installs for musl-gcc. g++ still compiles the source
# as C++: the specs replace the include path and the C library, and the
# launcher includes no C++ headers.
find_file(RUN_MUSL_SPECS musl-gcc.specs
    PATHS /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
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
