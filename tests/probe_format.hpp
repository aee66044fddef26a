// How the probe writes the facts that the tests compare with what they set
// up. The tests write their expectations in the same way.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Which open file a descriptor refers to, as one line of text. Two
// descriptors that share an open file description give the same text, and
// another file opened at the same number gives a different one. The text is
// "DEV:INO flags F offset N", with the offset "-" where the file has none,
// as for a pipe. On Linux a pipe's text ends with " pipe SIZE", its
// capacity in bytes, which F_SETPIPE_SZ sets. It is "" when fd is not open.
inline std::string identity(int fd) {
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fstat(fd, &st) != 0) {
        return "";
    }
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    std::string text = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " flags " +
                       std::to_string(flags) + " offset " +
                       (offset < 0 ? "-" : std::to_string(offset));
#ifdef __linux__
    if (S_ISFIFO(st.st_mode)) {
        text += " pipe " + std::to_string(fcntl(fd, F_GETPIPE_SZ));
    }
#endif
    return text;
}

// The resource limits that the probe reports: those that POSIX defines, and
// on Linux the rest of the kernel's.
constexpr int kLimits[] = {
    RLIMIT_CORE,     RLIMIT_CPU,   RLIMIT_DATA,    RLIMIT_FSIZE,  RLIMIT_NOFILE,
    RLIMIT_STACK,    RLIMIT_AS,
#ifdef __linux__
    RLIMIT_RSS,      RLIMIT_NPROC, RLIMIT_MEMLOCK, RLIMIT_LOCKS,  RLIMIT_SIGPENDING,
    RLIMIT_MSGQUEUE, RLIMIT_NICE,  RLIMIT_RTPRIO,  RLIMIT_RTTIME,
#endif
};

// A resource limit, as "SOFT HARD", with "inf" for no limit.
inline std::string limit_text(const rlimit &limit) {
    auto word = [](rlim_t value) {
        return value == RLIM_INFINITY ? std::string("inf") : std::to_string(value);
    };
    return word(limit.rlim_cur) + " " + word(limit.rlim_max);
}

// The interval timers that the probe reports, as "timer WHICH VALUE
// INTERVAL" in microseconds. POSIX has an exec keep the real one running;
// Linux keeps the other two as well.
constexpr int kTimers[] = {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF};

inline long long microseconds(const timeval &t) {
    return static_cast<long long>(t.tv_sec) * 1000000LL + static_cast<long long>(t.tv_usec);
}

// A record lock as the probe reports it: "TYPE START LENGTH", where TYPE is
// "read" or "write" and a length of 0 runs to the end of the file.
inline std::string lock_text(const flock &lock) {
    return std::string(lock.l_type == F_RDLCK ? "read" : "write") + " " +
           std::to_string(lock.l_start) + " " + std::to_string(lock.l_len);
}

// A terminal's modes, as the probe reports them: each of its four flag words
// and every control character, in hex. It is "" when fd is no terminal.
inline std::string terminal_text(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) {
        return "";
    }
    char text[128];
    (void)std::snprintf(
        text, sizeof text, "iflag %lx oflag %lx cflag %lx lflag %lx cc ",
        static_cast<unsigned long>(modes.c_iflag), static_cast<unsigned long>(modes.c_oflag),
        static_cast<unsigned long>(modes.c_cflag), static_cast<unsigned long>(modes.c_lflag));
    std::string line = text;
    for (const cc_t c : modes.c_cc) {
        (void)std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(c));
        line += text;
    }
    return line;
}

#ifdef __linux__
// What else the kernel keeps across an exec, which the probe reports on
// Linux as "kept NAME VALUE", and why the exec keeps each. The probe reads
// the first eight through their own calls or files, a namespace ("ns_" and
// its name) through its link in /proc/self/ns, and the rest as
// /proc/self/status has them. Those marked false are not on every kernel.
struct Kept {
    const char *name;
    const char *why;
    bool everywhere;
};
constexpr Kept kKeptAcrossExec[] = {
    {"personality", "the execution domain and its flags, such as ADDR_NO_RANDOMIZE", true},
    {"ioprio", "the I/O scheduling class and priority, which belong to the process", true},
    {"timerslack", "the timer slack, inherited and kept by an unprivileged exec", true},
    {"pdeathsig", "the parent-death signal, which only an exec of a set-ID file clears", true},
    {"subreaper", "the child subreaper flag, which an exec keeps (a fork does not)", true},
    {"oom_score_adj", "the OOM killer's adjustment, which belongs to the process", true},
    {"coredump_filter", "which memory a core dump holds, which an exec keeps", true},
    {"session_keyring", "the session keyring's serial (or -1 and keyctl's errno)", true},
    {"ns_mnt", "the mount namespace", true},
    {"ns_ipc", "the IPC namespace", true},
    {"ns_net", "the network namespace", true},
    {"ns_pid", "the PID namespace", true},
    {"ns_user", "the user namespace", true},
    {"ns_uts", "the UTS namespace", true},
    {"ns_cgroup", "the cgroup namespace", false},
    {"ns_time", "the time namespace", false},
    {"Uid", "the real, effective, saved and file-system user IDs", true},
    {"Gid", "the real, effective, saved and file-system group IDs", true},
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
