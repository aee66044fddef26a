// The harness starts the launcher as a real process, in the state that a case
// needs, and reads back what the probe reported.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "probe_format.hpp"

namespace harness {

// These are the launcher under test and the probe, as built (see
// CMakeLists.txt). RUN_LAUNCHER in the environment overrides the launcher's
// path, so that the suite can test a build made elsewhere.
// A relative RUN_LAUNCHER is taken from the directory that the tests run in.
std::string launcher();
std::string probe();

// This is the C library of the launcher under test: "glibc", "musl" or
// "cygwin". It is the build's own (see CMakeLists.txt), or RUN_LAUNCHER_LIBC
// from the environment. The libraries differ where a case tests what execvp
// itself does.
std::string launcher_libc();

// This tells whether the Cygwin that runs the tests is 3.4 or later. The
// execvp of 3.4 searches the working directory for an empty entry of PATH and
// when PATH is unset, where 3.3 searched nothing. The answer comes from the
// release that uname reports, or from RUN_CYGWIN_RELEASE in the environment
// (such as 3.3.6), so that either expectation can be tried elsewhere.
bool cygwin_3_4_or_later();

// This says which build the launcher under test is: "default" (the host's
// own), "static", "musl", "i686" or "sanitized". It is the build's own (see
// CMakeLists.txt), or RUN_LAUNCHER_VARIANT from the environment.
std::string launcher_variant();

// This says why the launcher under test cannot be tested as the build that
// the suite takes it for, or gives "" when it can. One reason is a path that
// names no executable file: the file is missing or not executable, or a
// relative path resolves to nothing from the directory that the tests run in.
// Another, for ELF on Linux, is a program that is plainly another build, by
// its ELF class, its interpreter or a sanitizer's run time. It is checked
// once, before the first case, and every case fails with it (see
// harness.cpp).
std::string launcher_problem();

// This gives the CPU that an ELF file is for, as its e_machine (62 for x86-64,
// 3 for x86, 183 for arm64, 40 for 32-bit arm, 22 for s390x ...). It gives 0
// where the file is no ELF or the system is not Linux.
int elf_machine(const std::string &path);

// This gives the build that the suite takes the launcher for, as a line for a
// failure message. A launcher of another build fails the cases for the search
// and the system calls, and some builds cannot be told apart from the file.
std::string launcher_taken_for();

// The child ends with this status when it cannot put on a state that a case
// asks for. One such state is Start::mounts, where the system has no mount
// namespaces or we may not make them. Another is an empty argument vector,
// where the system refuses to exec a program with one. The case is then
// skipped, not failed.
constexpr int kCannotSetUp = 202;
// The child could not enter the case's working directory, or could not exec
// the program. These are faults of the case itself, and they fail it.
constexpr int kCannotChangeDirectory = 200;
constexpr int kCannotExec = 201;

// This describes one process to start. The program is exec'd with exactly
// this argument vector and environment (an empty vector stays empty). The
// child first sets the signal actions, the blocked set and the working
// directory below.
struct Start {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<int> ignore;       // signals set to SIG_IGN
    std::vector<int> block;        // signals added to the blocked set
    std::string cwd;               // empty: the test's own
    int keep_fd = -1;              // a descriptor left open across the exec
    int stdin_fd = -1;             // the standard input; -1: /dev/null
    bool broken_stderr = false;    // stderr a pipe whose read end is closed
    bool closed_stderr = false;    // no stderr at all: descriptor 2 closed
    int stderr_fd = -1;            // the standard error; -1: a pipe that the harness reads
    int stdout_flags = 0;          // file status flags added to the standard output's pipe
    int stdout_pipe_size = 0;      // Linux: that pipe's size (F_SETPIPE_SZ); 0: as made
    int umask = -1;                // the file mode creation mask, or -1: the test's own
    int nice = 0;                  // added to the nice value
    std::map<int, rlimit> limits;  // resource limits set (RLIMIT_CORE is 0 unless set)
    // On Linux only, what the process sees at a path (the key) is another
    // file or directory (the value). That file is bound over the path in a
    // mount namespace of the process's own, which needs root (see
    // kCannotSetUp). The value "/dev/null" hides a file.
    std::map<std::string, std::string> mounts;
    // After a limit the process is killed. The limit is this many
    // milliseconds on a fast machine, and it is longer on a slow one by
    // machine_slowness(). A user may lengthen it more with
    // RUN_TEST_TIMEOUT_SCALE (see limit_ms).
    int timeout_ms = 10000;
    // The process runs in a process group of its own, which is killed once
    // the process has ended. So nothing that it started in the background
    // outlives the case.
    bool own_group = false;
    // This runs in the child last, just before the exec, for a state that
    // the fields above do not give. It may make only async-signal-safe calls.
    // It returns false when it cannot put on that state (kCannotSetUp).
    std::function<bool()> prepare;
};

struct Outcome {
    pid_t pid = -1;
    int status = 0;  // as from waitpid
    bool timed_out = false;
    std::string out;
    std::string err;
    // What the process had as its standard output and error, in the form of
    // identity() (probe_format.hpp).
    std::string out_identity;
    std::string err_identity;
    // When the harness's own exec of the program failed, its errno (the
    // status is then kCannotExec, or kCannotSetUp for an empty vector that
    // the system refuses). It is 0 when the program was exec'd.
    int exec_errno = 0;
};

Outcome start(const Start &s);

// This reads RUN_TEST_TIMEOUT_SCALE from the environment at each start. It
// gives 1 when the variable is unset or empty. A value that is not a number
// above 0 and up to 1000 throws an error that names it, so that a case with
// such a value fails.
double timeout_scale();

// A start of the probe takes up to this long on a fast machine. (On a loaded
// x86-64 machine with 15 cores, it took 1 to 4 ms.) The harness times
// kTimedStarts starts, and a start that takes longer than kTimedStartLimitMs
// is an error.
constexpr double kReferenceStartMs = 4;
constexpr int kTimedStarts = 5;
constexpr long long kTimedStartLimitMs = 600000;
// The limits grow by this much at the most, so that a hang still ends.
constexpr double kMostSlowness = 100;

// This times kTimedStarts starts of a process, and gives how much slower the
// middle one is than kReferenceStartMs. It gives 1 at the least, and
// kMostSlowness at the most.
double slowness_of(const Start &s);

// This is the slowness of this machine, from timed starts of the probe,
// measured once, at the first start. A slow machine, such as an emulated
// CPU, gets a longer limit on each start. A loaded one does too.
double machine_slowness();

// This makes machine_slowness() give this value instead of the one measured,
// and 0 restores the one measured. It lets the harness's own test try a
// fast and a slow machine.
void set_machine_slowness(double slowness);

// This is the limit on a start, in milliseconds: the start's timeout_ms,
// times machine_slowness(), times timeout_scale().
long long limit_ms(const Start &s);

// This tells whether the child ended because it could not put on the case's
// state (kCannotSetUp). The case is then skipped.
bool cannot_set_up(const Outcome &o);

// This says what went wrong with a start that the harness itself could not
// make: the program, the errno of its exec and the first words of its
// vector. It gives "" when the program was exec'd.
std::string exec_failure(const Start &s, const Outcome &o);

// This finds the first executable NAME in the directories of the test's own
// PATH (/usr/bin:/bin when it is unset). It gives "" when there is none.
std::string find_on_path(const std::string &name);

// This turns a PATH of a case's own directories into one that the launcher
// under test can be started with. A Cygwin program needs cygwin1.dll, which
// Windows looks for in the program's own directory and then along PATH. The
// launcher in the build tree has no DLL beside it, so on Cygwin /usr/bin,
// where Cygwin keeps the DLL, goes last. Elsewhere the value is returned as
// it is.
inline std::string loadable_path(std::string dirs) {
#ifdef __CYGWIN__
    dirs += ":/usr/bin";
#endif
    return dirs;
}

// This describes a start of the launcher with these words after its own name.
Start through_launcher(const std::vector<std::string> &words, std::vector<std::string> env);

// Readable forms of a wait status, for assertions: "exit 3", "signal 2".
std::string describe(int status);

// The probe's report, parsed.
struct Report {
    long pid = -1;
    long ppid = -1;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string cwd;
    long pgrp = -1;
    long sid = -1;
    int umask = -1;
    int nice = 0;
    std::map<int, std::string> fds;      // each open descriptor: its identity()
    std::map<int, std::string> actions;  // signals not at their default
    std::set<int> blocked;
    std::set<int> pending;                    // signals pending (sigpending)
    std::string sched;                        // "POLICY PRIORITY", or "" where unread
    int cwd_error = 0;                        // getcwd's errno, where it failed
    std::map<int, long> foreground;           // terminal descriptor: its foreground group
    std::map<int, std::string> limits;        // resource: its limit_text()
    std::map<std::string, std::string> kept;  // Linux: what else exec keeps
    struct Timer {
        long long value = 0;     // microseconds left
        long long interval = 0;  // microseconds
    };
    std::map<int, Timer> timers;       // each interval timer that could be read
    std::map<int, std::string> locks;  // descriptor: a lock of the probe's, lock_text()
    std::map<int, std::string> ttys;   // descriptor: terminal_text()
    long typeahead_count = -1;         // FIONREAD at a terminal at stdin; -1: not read
    std::string typeahead;             // and the bytes read
    bool survived = false;
};

Report parse(const std::string &out);

// A fresh directory, removed with all it holds when this goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Writes a file below the directory, with the given mode; returns its path.
    std::string write(const std::string &name, const std::string &text, mode_t mode) const;
    std::string mkdir(const std::string &name) const;
    std::string link(const std::string &target, const std::string &name) const;

private:
    std::string path_;
};

}  // namespace harness
