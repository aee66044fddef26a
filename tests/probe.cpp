// The probe is the command that the tests start through the launcher.
//
// It reports on standard output what it received from the process that
// exec'd it, one fact a line, so a test can compare it with what the caller
// set up:
//
//   pid N / ppid N          its own process and parent
//   pgrp N / sid N          its process group and session
//   umask OCTAL / nice N    its file mode creation mask and nice value
//   limit R SOFT HARD       resource limit R ("inf" for none)
//   arg HEX                 each entry of argv, in order, bytes as hex
//   env HEX                 each entry of environ, in order, bytes as hex
//   cwd HEX                 the working directory
//   cwd-error ERRNO         getcwd's errno, where it cannot give the directory
//   fd N IDENTITY           each descriptor from 0 to 63 that is open, and
//                           which open file it is (probe_format.hpp)
//   sig N ignore|catch      each signal up to SIGRTMAX whose action is not
//                           the default
//   blocked N               each signal up to SIGRTMAX in the blocked set
//   pending N               each signal that is pending (sigpending)
//   sched POLICY PRIORITY   the scheduling policy and priority, where they
//                           can be read
//   timer W VALUE INTERVAL  each interval timer (kTimers) that can be read,
//                           in microseconds, 0 0 when it is not armed
//   lock N TYPE START LEN   the first record lock that the probe itself
//                           holds on the file of descriptor N (lock_text)
//   tty N MODES             each of descriptors 0 to 2 that is a terminal,
//                           and its modes (terminal_text)
//   foreground N PGRP       each of descriptors 0 to 2 that is a terminal,
//                           and its foreground process group (tcgetpgrp, -1
//                           when it is not the controlling terminal)
//   typeahead N HEX         what waited to be read on a terminal at
//                           descriptor 0: its count (FIONREAD) and bytes
//   kept NAME VALUE         Linux only: what else the kernel keeps across
//                           exec (kKeptAcrossExec, probe_format.hpp)
//
// Everything but the "kept" lines and the count of typeahead is read with
// the POSIX calls (sigaction, sigprocmask, fcntl, fstat, getpgrp, getsid,
// umask, getpriority, getrlimit, getitimer, tcgetattr, tcgetpgrp, getcwd,
// sigpending, sched_getscheduler), so it means the same on any POSIX system. A process does not see
// its own locks with F_GETLK, so a child of the probe asks for them. On Linux the "kept" lines come
// from personality, ioprio_get (through syscall, as glibc has no wrapper), prctl and
// /proc/self/status.
//
// After the report, PROBE_KILL=N makes it raise signal N (without touching
// that signal's action first) and, if it is still alive, say "survived";
// PROBE_EXIT=N makes it exit with status N. Otherwise it exits 0.
//
// PROBE_READY=FILE makes it, after the report, catch SIGUSR1, write "ready"
// to FILE (a FIFO that a waiting caller reads) and wait for a signal, ten
// seconds at the most. A caller then sends the signal under test and
// SIGUSR1: if the first one does not end the probe, SIGUSR1 wakes it, and it
// says "survived" and goes on as above.

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include "probe_format.hpp"

// POSIX has the program declare it. The <unistd.h> of glibc also declares it,
// for _GNU_SOURCE.
extern char **environ;  // NOLINT(readability-redundant-declaration)

namespace {

void put_hex(const char *key, const char *value) {
    (void)fputs(key, stdout);
    (void)fputc(' ', stdout);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(value); *p != 0; ++p) {
        (void)printf("%02x", *p);
    }
    (void)fputc('\n', stdout);
}

constexpr int kLastFd = 63;

// This reports the record locks that the probe holds on the files of its
// descriptors. F_GETLK shows a process only the locks of others, so a child
// asks for each regular file and reports a lock whose owner is the probe.
// Nothing is forked when no descriptor is a regular file.
void put_locks() {
    bool any = false;
    for (int fd = 0; fd <= kLastFd && !any; ++fd) {
        struct stat st {};
        any = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!any) {
        return;
    }
    (void)fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        (void)puts("locks unread: fork failed");
        return;
    }
    if (child == 0) {
        for (int fd = 0; fd <= kLastFd; ++fd) {
            struct stat st {};
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                continue;
            }
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK &&
                lock.l_pid == getppid()) {
                (void)printf("lock %d %s\n", fd, lock_text(lock).c_str());
            }
        }
        (void)fflush(stdout);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// This reports the modes of each standard descriptor that is a terminal,
// and what waits to be read on the standard input. The typeahead is read,
// so the probe's caller must not need it afterwards.
void put_terminals() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (isatty(fd) == 1) {
            (void)printf("tty %d %s\n", fd, terminal_text(fd).c_str());
            (void)printf("foreground %d %ld\n", fd, static_cast<long>(tcgetpgrp(fd)));
        }
    }
#ifdef FIONREAD
    int waiting = 0;
    if (isatty(STDIN_FILENO) == 1 && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) {
        char typed[4096] = {};
        ssize_t got = 0;
        if (waiting > 0) {
            const auto want = static_cast<size_t>(waiting);
            got = read(STDIN_FILENO, typed, want < sizeof typed ? want : sizeof typed - 1);
        }
        (void)printf("typeahead %d", waiting);
        put_hex("", got > 0 ? typed : "");
    }
#endif
}

#ifdef __linux__
// This reports the first line of a file as "kept NAME LINE", or nothing
// where the file cannot be read.
void put_file_line(const char *name, const char *path) {
    FILE *file = fopen(path, "r");
    if (file == nullptr) {
        return;
    }
    char line[256];
    if (fgets(line, sizeof line, file) != nullptr) {
        line[strcspn(line, "\n")] = '\0';
        (void)printf("kept %s %s\n", name, line);
    }
    (void)fclose(file);
}

// This reports what exec keeps (kKeptAcrossExec). Some facts come from their
// calls or files, the namespaces ("ns_" and the name) from the links in
// /proc/self/ns, and the rest from each line of /proc/self/status that has
// one of the names.
void put_kept() {
    (void)printf("kept personality 0x%x\n", static_cast<unsigned>(personality(0xffffffff)));
    constexpr int kWhoProcess = 1;  // IOPRIO_WHO_PROCESS
    (void)printf("kept ioprio %ld\n", syscall(SYS_ioprio_get, kWhoProcess, 0));
    (void)printf("kept timerslack %d\n", prctl(PR_GET_TIMERSLACK));
    int pdeathsig = -1;
    (void)prctl(PR_GET_PDEATHSIG, &pdeathsig);
    (void)printf("kept pdeathsig %d\n", pdeathsig);
    int subreaper = -1;
    (void)prctl(PR_GET_CHILD_SUBREAPER, &subreaper);
    (void)printf("kept subreaper %d\n", subreaper);
    put_file_line("oom_score_adj", "/proc/self/oom_score_adj");
    put_file_line("coredump_filter", "/proc/self/coredump_filter");
    // KEYCTL_GET_KEYRING_ID of KEY_SPEC_SESSION_KEYRING, without making one.
    constexpr int kGetKeyringId = 0;
    constexpr int kSessionKeyring = -3;
    errno = 0;
    const long keyring = syscall(SYS_keyctl, kGetKeyringId, kSessionKeyring, 0);
    (void)printf("kept session_keyring %ld %d\n", keyring, keyring < 0 ? errno : 0);
    for (const Kept &kept : kKeptAcrossExec) {
        if (strncmp(kept.name, "ns_", 3) == 0) {
            char link[128] = "/proc/self/ns/";
            char target[128] = {};
            (void)strncat(link, kept.name + 3, sizeof link - strlen(link) - 1);
            if (readlink(link, target, sizeof target - 1) > 0) {
                (void)printf("kept %s %s\n", kept.name, target);
            }
        }
    }
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return;
    }
    char line[4096];
    while (fgets(line, sizeof line, status) != nullptr) {
        char *colon = strchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        *colon = '\0';
        for (const Kept &kept : kKeptAcrossExec) {
            if (strcmp(line, kept.name) == 0) {
                char *value = colon + 1;
                value += strspn(value, " \t");
                value[strcspn(value, "\n")] = '\0';
                for (char *end = value + strlen(value); end > value && end[-1] == ' ';) {
                    *--end = '\0';
                }
                (void)printf("kept %s %s\n", kept.name, value);
            }
        }
    }
    (void)fclose(status);
}
#endif

}  // namespace

int main(int argc, char *argv[]) {
    (void)printf("pid %ld\nppid %ld\n", static_cast<long>(getpid()), static_cast<long>(getppid()));
    (void)printf("pgrp %ld\nsid %ld\n", static_cast<long>(getpgrp()), static_cast<long>(getsid(0)));
    const mode_t mask = umask(0);
    (void)umask(mask);
    (void)printf("umask %o\n", static_cast<unsigned>(mask));
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) {
        (void)printf("nice %d\n", niceness);
    }
    for (int resource : kLimits) {
        struct rlimit limit {};
        if (getrlimit(resource, &limit) == 0) {
            (void)printf("limit %d %s\n", resource, limit_text(limit).c_str());
        }
    }
    for (int i = 0; i < argc; ++i) {
        put_hex("arg", argv[i]);
    }
    for (char **e = environ; *e != nullptr; ++e) {
        put_hex("env", *e);
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        put_hex("cwd", cwd);
    } else {
        (void)printf("cwd-error %d\n", errno);
    }
    for (int fd = 0; fd <= kLastFd; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            (void)printf("fd %d %s\n", fd, identity(fd).c_str());
        }
    }
    // Every signal up to the last real-time one is read. A caller's real-time
    // signals, ignored or blocked, must reach the command as they were. A
    // number that the C library keeps for itself (32 and 33 in glibc) has no
    // action to read, and it is reported only when blocked.
    sigset_t blocked;
    (void)sigprocmask(SIG_BLOCK, nullptr, &blocked);
    sigset_t pending;
    (void)sigemptyset(&pending);
    (void)sigpending(&pending);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        struct sigaction sa {};
        if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL) {
            (void)printf("sig %d %s\n", sig, sa.sa_handler == SIG_IGN ? "ignore" : "catch");
        }
        if (sigismember(&blocked, sig) == 1) {
            (void)printf("blocked %d\n", sig);
        }
        if (sigismember(&pending, sig) == 1) {
            (void)printf("pending %d\n", sig);
        }
    }
    sched_param param{};
    const int policy = sched_getscheduler(0);
    if (policy != -1 && sched_getparam(0, &param) == 0) {
        (void)printf("sched %d %d\n", policy, param.sched_priority);
    }
    for (int which : kTimers) {
        itimerval timer{};
        if (getitimer(which, &timer) == 0) {
            (void)printf("timer %d %lld %lld\n", which, microseconds(timer.it_value),
                         microseconds(timer.it_interval));
        }
    }
    put_locks();
    put_terminals();
#ifdef __linux__
    put_kept();
#endif
    (void)fflush(stdout);

    if (const char *ready = getenv("PROBE_READY")) {
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        (void)sigaction(SIGUSR1, &wake, nullptr);
        // SIGUSR1 stays blocked until sigsuspend, so that one sent as soon
        // as the caller reads "ready" is not lost before the probe waits.
        sigset_t usr1;
        sigset_t waiting;
        (void)sigemptyset(&usr1);
        (void)sigaddset(&usr1, SIGUSR1);
        (void)sigprocmask(SIG_BLOCK, &usr1, &waiting);
        (void)sigdelset(&waiting, SIGUSR1);
        if (FILE *f = fopen(ready, "w")) {
            (void)fputs("ready\n", f);
            (void)fclose(f);
        }
        // This is the bound. A probe that nobody signals ends all the same, by
        // the default action of SIGALRM.
        (void)alarm(10);
        (void)sigsuspend(&waiting);
        (void)puts("survived");
        (void)fflush(stdout);
    }
    if (const char *kill = getenv("PROBE_KILL")) {
        (void)raise(static_cast<int>(strtol(kill, nullptr, 10)));
        // raise returns when the signal is ignored, which is the point here.
        // cppcheck-suppress unreachableCode
        (void)puts("survived");
        (void)fflush(stdout);
    }
    if (const char *status = getenv("PROBE_EXIT")) {
        return static_cast<int>(strtol(status, nullptr, 10));
    }
    return 0;
}
