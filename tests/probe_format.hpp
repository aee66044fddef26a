// How the probe writes the facts that the tests compare with what they set
// up. The tests write their expectations in the same way.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

// Which open file a descriptor refers to, as one line of text. Two
// descriptors that share an open file description give the same text, and
// another file opened at the same number gives a different one. The text is
// "DEV:INO flags F offset N", with the offset "-" where the file has none,
// as for a pipe. It is "" when fd is not open.
inline std::string identity(int fd) {
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fstat(fd, &st) != 0) {
        return "";
    }
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " flags " +
           std::to_string(flags) + " offset " + (offset < 0 ? "-" : std::to_string(offset));
}

// The resource limits that POSIX defines, which the probe reports.
constexpr int kLimits[] = {RLIMIT_CORE,   RLIMIT_CPU,   RLIMIT_DATA, RLIMIT_FSIZE,
                           RLIMIT_NOFILE, RLIMIT_STACK, RLIMIT_AS};

// A resource limit, as "SOFT HARD", with "inf" for no limit.
inline std::string limit_text(const rlimit &limit) {
    auto word = [](rlim_t value) {
        return value == RLIM_INFINITY ? std::string("inf") : std::to_string(value);
    };
    return word(limit.rlim_cur) + " " + word(limit.rlim_max);
}

#ifdef __linux__
// What else the kernel keeps across an exec, which the probe reports on
// Linux as "kept NAME VALUE", and why the exec keeps each. The probe reads
// the first three through their own calls, and the rest as
// /proc/self/status has them. The last two are not on every kernel.
struct Kept {
    const char *name;
    const char *why;
    bool everywhere;
};
constexpr Kept kKeptAcrossExec[] = {
    {"personality", "the execution domain and its flags, such as ADDR_NO_RANDOMIZE", true},
    {"ioprio", "the I/O scheduling class and priority, which belong to the process", true},
    {"timerslack", "the timer slack, inherited and kept by an unprivileged exec", true},
    {"Cpus_allowed_list", "the CPU affinity mask, which belongs to the process", true},
    {"NoNewPrivs", "no_new_privs, which nothing clears once set", true},
    {"Seccomp", "the seccomp mode (a caller may have a filter, as under a container)", true},
    {"Groups", "the supplementary groups, credentials that exec keeps", true},
    {"CapInh", "the inheritable capabilities (exec recomputes the permitted and effective)", true},
    {"CapBnd", "the capability bounding set, which exec keeps", true},
    {"CapAmb", "the ambient capabilities, kept by an exec of an unprivileged file", true},
    {"Seccomp_filters", "the seccomp filters, which no exec removes", false},
    {"THP_enabled", "the transparent huge page setting, which PR_SET_THP_DISABLE keeps", false},
};
#endif
