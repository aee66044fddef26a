#include "harness.hpp"

#include "exec_vector.hpp"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace harness {

namespace {

[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + strerror(errno));
}

std::string unhex(const std::string &hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The time is kept in 64 bits. A 32-bit long of milliseconds wraps once the
// monotonic clock passes 24.9 days, and a wrap inside a deadline would kill a
// live process.
long long now_ms() {
    timespec ts{};
    (void)clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000LL + ts.tv_nsec / 1000000L;
}

// On Linux only, each file that the case names is bound over its path. The
// binding is in a mount namespace of the child's own, which nobody else sees.
bool bind(const std::map<std::string, std::string> &mounts) {
    if (mounts.empty()) {
        return true;
    }
#ifdef __linux__
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    return std::all_of(mounts.begin(), mounts.end(), [](const auto &at_what) {
        return mount(at_what.second.c_str(), at_what.first.c_str(), nullptr, MS_BIND, nullptr) == 0;
    });
#else
    return false;
#endif
}

// This runs in the child, between fork and exec, so it makes only
// async-signal-safe calls.
[[noreturn]] void become(const Start &s, char *const argv[], char *const envp[], int out, int err,
                         int report) {
    (void)dup2(out, STDOUT_FILENO);
    if (s.stderr_fd >= 0) {
        (void)dup2(s.stderr_fd, STDERR_FILENO);
    } else if (s.closed_stderr) {
        (void)close(STDERR_FILENO);
    } else if (s.broken_stderr) {
        int broken[2];
        if (pipe(broken) != 0) {
            _exit(kCannotSetUp);
        }
        (void)dup2(broken[1], STDERR_FILENO);
        (void)close(broken[0]);
        (void)close(broken[1]);
    } else {
        (void)dup2(err, STDERR_FILENO);
    }
    if (s.stdin_fd >= 0) {
        (void)dup2(s.stdin_fd, STDIN_FILENO);
    } else {
        int null = open("/dev/null", O_RDONLY);
        (void)dup2(null, STDIN_FILENO);
    }
    // Every descriptor but 0-2 and the one the case keeps is closed, so the
    // command sees only what the case meant it to.
    for (int fd = 3; fd < 64; ++fd) {
        if (fd != s.keep_fd && fd != report) {
            (void)close(fd);
        }
    }
    // SIGQUIT's default action dumps core. The hard limit stays, since
    // only a privileged process may raise it again.
    struct rlimit no_core {};
    (void)getrlimit(RLIMIT_CORE, &no_core);
    no_core.rlim_cur = 0;
    (void)setrlimit(RLIMIT_CORE, &no_core);
    for (const auto &[resource, limit] : s.limits) {
        if (setrlimit(resource, &limit) != 0) {
            _exit(kCannotSetUp);
        }
    }
    if (s.umask >= 0) {
        (void)umask(static_cast<mode_t>(s.umask));
    }
    if (s.nice != 0) {
        errno = 0;
        if (nice(s.nice) == -1 && errno != 0) {
            _exit(kCannotSetUp);
        }
    }
    if (!bind(s.mounts)) {
        _exit(kCannotSetUp);
    }
    // The test runner's own actions are not passed on as they are. The child
    // starts from the defaults, and then sets what the case asks for.
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        (void)signal(sig, SIG_DFL);
    }
    for (int sig : s.ignore) {
        (void)signal(sig, SIG_IGN);
    }
    sigset_t mask;
    (void)sigemptyset(&mask);
    for (int sig : s.block) {
        (void)sigaddset(&mask, sig);
    }
    (void)sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (s.own_group) {
        (void)setpgid(0, 0);
    }
    if (!s.cwd.empty() && chdir(s.cwd.c_str()) != 0) {
        _exit(kCannotChangeDirectory);
    }
    if (s.prepare && !s.prepare()) {
        _exit(kCannotSetUp);
    }
    (void)execve(s.program.c_str(), argv, envp);
    // The errno goes to the parent through a pipe that the exec would have
    // closed.
    const int failed = errno;
    if (write(report, &failed, sizeof failed) < 0) {
        // The parent then sees no errno, and the status still says it.
    }
    errno = failed;
    // Some systems start no program with an empty argument vector. (Cygwin
    // 3.5 and later refuse it with E2BIG.) There it is a state that cannot be
    // set up. Any other failure is the case's own.
    if (argv[0] == nullptr && errno == E2BIG) {
        _exit(kCannotSetUp);
    }
    _exit(kCannotExec);
}

// This gives the launcher's path as given: RUN_LAUNCHER, or else the build's.
std::string launcher_as_given() {
    const char *given = getenv("RUN_LAUNCHER");
    return given != nullptr && *given != '\0' ? given : RUN_TEST_LAUNCHER;
}

}  // namespace

std::string launcher() {
    // The path is resolved once, before any case changes directory, because
    // the child of a case runs in a directory of its own.
    static const std::string path = [] {
        std::string p = launcher_as_given();
        if (p[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) == nullptr) {
                fail("getcwd");
            }
            p = std::string(cwd) + "/" + p;
        }
        return p;
    }();
    return path;
}

std::string launcher_libc() {
    const char *given = getenv("RUN_LAUNCHER_LIBC");
    return given != nullptr && *given != '\0' ? given : RUN_TEST_LAUNCHER_LIBC;
}

bool cygwin_3_4_or_later() {
    const char *given = getenv("RUN_CYGWIN_RELEASE");
    utsname system{};
    if ((given == nullptr || *given == '\0') && uname(&system) == 0) {
        given = system.release;  // "3.6.10-api-357.x86_64", "3.3.6-341.i686"
    }
    char *end = nullptr;
    const unsigned long major = given != nullptr ? strtoul(given, &end, 10) : 0;
    if (end == given || end == nullptr || *end != '.' ||
        isdigit(static_cast<unsigned char>(end[1])) == 0) {
        throw std::runtime_error("no release of the form MAJOR.MINOR: \"" +
                                 std::string(given != nullptr ? given : "") + "\"");
    }
    const unsigned long minor = strtoul(end + 1, nullptr, 10);
    return major > 3 || (major == 3 && minor >= 4);
}

std::string launcher_variant() {
    const char *given = getenv("RUN_LAUNCHER_VARIANT");
    return given != nullptr && *given != '\0' ? given : RUN_TEST_LAUNCHER_VARIANT;
}

std::string probe() {
    return RUN_TEST_PROBE;
}

namespace {

// This reads what an ELF file says of the build that it is: its class (32 or
// 64), its program interpreter ("" for a static program), and whether it
// needs a sanitizer's run time. The result is empty where the file is no ELF.
// It is also empty on systems other than Linux, where the builds are not told
// apart this way.
struct ElfKind {
    int bits = 0;
    int machine = 0;  // e_machine
    std::string interpreter;
    bool sanitized = false;
};

ElfKind elf_kind(const std::string &path) {
    ElfKind kind;
#ifdef __linux__
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return kind;
    }
    std::string bytes;
    char buf[65536];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, got);
    }
    (void)std::fclose(f);
    if (bytes.size() < 52 ||
        bytes.compare(0, 4,
                      "\x7f"
                      "ELF") != 0 ||
        (bytes[4] != 1 && bytes[4] != 2) || (bytes[5] != 1 && bytes[5] != 2)) {
        return kind;
    }
    // These fields are in the file's own byte order. EI_DATA is 1 for
    // little-endian, as on x86 and arm, and 2 for big-endian, as on s390x.
    // The fields are the program headers' offset, size and count, then each
    // header's type, and the offset and size of a PT_INTERP in the file.
    const bool big = bytes[5] == 2;
    auto field = [&bytes, big](std::size_t at, std::size_t size) {
        unsigned long long value = 0;
        for (std::size_t i = 0; i < size && at + size <= bytes.size(); ++i) {
            const std::size_t byte = big ? at + i : at + size - 1 - i;
            value = value << 8U | static_cast<unsigned char>(bytes[byte]);
        }
        return static_cast<std::size_t>(value);
    };
    const bool wide = bytes[4] == 2;
    kind.bits = wide ? 64 : 32;
    const std::size_t phoff = field(wide ? 32 : 28, wide ? 8 : 4);
    const std::size_t phentsize = field(wide ? 54 : 42, 2);
    const std::size_t phnum = field(wide ? 56 : 44, 2);
    kind.machine = static_cast<int>(field(18, 2));
    constexpr std::size_t kInterp = 3;
    for (std::size_t i = 0; i < phnum; ++i) {
        const std::size_t ph = phoff + i * phentsize;
        if (field(ph, 4) == kInterp) {
            const std::size_t offset = field(ph + (wide ? 8 : 4), wide ? 8 : 4);
            const std::size_t size = field(ph + (wide ? 32 : 16), wide ? 8 : 4);
            if (offset < bytes.size()) {
                kind.interpreter = bytes.substr(offset, size);
                kind.interpreter.erase(kind.interpreter.find_last_not_of('\0') + 1);
            }
        }
    }
    // The names of needed libraries are in the dynamic string table. No
    // launcher of another build holds this text.
    kind.sanitized = bytes.find("libasan.so") != std::string::npos;
#else
    (void)path;
#endif
    return kind;
}

// This checks what the ELF file shows against the build that the suite takes
// it for. It gives "" when the file fits, and otherwise what does not fit.
std::string mismatch(const ElfKind &kind, const std::string &variant, const std::string &libc) {
    if (kind.bits == 0) {
        return "";
    }
    const int bits = variant == "i686" ? 32 : static_cast<int>(sizeof(void *) * 8);
    const bool dynamic = variant == "default" || variant == "i686" || variant == "sanitized";
    const bool musl_interpreter = kind.interpreter.find("musl") != std::string::npos;
    if (kind.bits != bits) {
        return "it is ELF" + std::to_string(kind.bits) + ", where that build is ELF" +
               std::to_string(bits);
    }
    if (dynamic && kind.interpreter.empty()) {
        return "it is linked statically, where that build has a program interpreter";
    }
    if (!dynamic && !kind.interpreter.empty()) {
        return "it has the program interpreter " + kind.interpreter +
               ", where that build is linked statically";
    }
    if (!kind.interpreter.empty() && musl_interpreter != (libc == "musl")) {
        return "its program interpreter is " + kind.interpreter + ", which is not " + libc + "'s";
    }
    if (kind.sanitized != (variant == "sanitized")) {
        return kind.sanitized ? "it needs libasan, where that build does not"
                              : "it does not need libasan, where that build does";
    }
    return "";
}

}  // namespace

int elf_machine(const std::string &path) {
    return elf_kind(path).machine;
}

std::string launcher_taken_for() {
    return "the tests take the launcher " + launcher() + " for the " + launcher_variant() +
           " build, with " + launcher_libc() +
           "'s execvp; for a launcher of another build, set RUN_LAUNCHER_VARIANT and "
           "RUN_LAUNCHER_LIBC";
}

std::string launcher_problem() {
    const std::string given = launcher_as_given();
    const std::string path = launcher();
    const std::string cannot = "the launcher under test, " + path + ", cannot be run: ";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        const std::string why = strerror(errno);
        if (given[0] != '/') {
            char cwd[4096];
            return cannot + why + " (the relative path " + given + " is taken from " +
                   (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") +
                   ", the directory that the tests run in)";
        }
        return cannot + why;
    }
    if (!S_ISREG(st.st_mode)) {
        return cannot + "it is not a regular file";
    }
    if ((st.st_mode & 0111) == 0 || access(path.c_str(), X_OK) != 0) {
        return cannot + "it is not executable";
    }
    const std::string other = mismatch(elf_kind(path), launcher_variant(), launcher_libc());
    if (!other.empty()) {
        return "the launcher under test, " + path + ", is not the " + launcher_variant() +
               " build that the tests take it for: " + other +
               ". Set RUN_LAUNCHER_VARIANT (default, static, musl, i686 or sanitized) and "
               "RUN_LAUNCHER_LIBC (glibc, musl or cygwin) to the build that it is.";
    }
    return "";
}

double timeout_scale() {
    const char *text = getenv("RUN_TEST_TIMEOUT_SCALE");
    if (text == nullptr || *text == '\0') {
        return 1;
    }
    char *end = nullptr;
    errno = 0;
    const double scale = strtod(text, &end);
    // The test is written so that NaN fails it too.
    if (errno != 0 || *end != '\0' || !(scale > 0 && scale <= 1000)) {
        throw std::runtime_error(std::string("RUN_TEST_TIMEOUT_SCALE is \"") + text +
                                 "\", where a number above 0 and up to 1000 is needed");
    }
    return scale;
}

namespace {

// This starts the process and waits for it, for limit_ms at the most.
Outcome start_within(const Start &s, long long limit_ms) {
    std::vector<char *> argv = exec_vector(s.argv);
    std::vector<char *> envp = exec_vector(s.env);
    int out[2];
    int err[2];
    int report[2];
    // The pipes are close-on-exec, so that only the child's dup2 copies reach
    // the process under test. The flag is set after pipe rather than by pipe2,
    // which is GNU's. The harness starts nothing on another thread that could
    // inherit the pipes in between.
    if (pipe(out) != 0 || pipe(err) != 0 || pipe(report) != 0) {
        fail("pipe");
    }
    for (int fd : {out[0], out[1], err[0], err[1], report[0], report[1]}) {
        if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            fail("fcntl");
        }
    }
    // The flags and the size belong to the pipe's write end, which only the
    // process under test writes.
    if (s.stdout_flags != 0 &&
        fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | s.stdout_flags) != 0) {
        fail("fcntl F_SETFL");
    }
#ifdef __linux__
    if (s.stdout_pipe_size != 0 && fcntl(out[1], F_SETPIPE_SZ, s.stdout_pipe_size) < 0) {
        fail("fcntl F_SETPIPE_SZ");
    }
#endif
    Outcome o;
    o.out_identity = identity(out[1]);
    o.err_identity = identity(err[1]);
    o.pid = fork();
    if (o.pid < 0) {
        fail("fork");
    }
    if (o.pid == 0) {
        become(s, argv.data(), envp.data(), out[1], err[1], report[1]);
    }
    (void)close(out[1]);
    (void)close(err[1]);
    (void)close(report[1]);

    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&o.out, &o.err};
    const long long deadline = now_ms() + limit_ms;
    int open_pipes = 2;
    while (open_pipes > 0) {
        const long long left = deadline - now_ms();
        if (left <= 0) {
            o.timed_out = true;
            (void)kill(o.pid, SIGKILL);
            break;
        }
        int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR) {
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else {
                (void)close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (pollfd &p : fds) {
        if (p.fd >= 0) {
            (void)close(p.fd);
        }
    }
    // The process has closed its output. It ends now, or the timeout ends it.
    while (true) {
        pid_t w = waitpid(o.pid, &o.status, WNOHANG);
        if (w == o.pid) {
            break;
        }
        if (w < 0 && errno != EINTR) {
            fail("waitpid");
        }
        if (now_ms() > deadline) {
            o.timed_out = true;
            (void)kill(o.pid, SIGKILL);
            (void)waitpid(o.pid, &o.status, 0);
            break;
        }
        timespec tick{0, 1000000};
        (void)nanosleep(&tick, nullptr);
    }
    if (s.own_group) {
        (void)kill(-o.pid, SIGKILL);
    }
    // The child has ended, so the pipe holds its errno or nothing.
    int failed = 0;
    if (read(report[0], &failed, sizeof failed) == static_cast<ssize_t>(sizeof failed)) {
        o.exec_errno = failed;
    }
    (void)close(report[0]);
    return o;
}

// A slowness set by set_machine_slowness, or 0 for the one measured.
double assumed_slowness = 0;

}  // namespace

double slowness_of(const Start &s) {
    // The starts are timed to the microsecond, since one may take less than
    // a millisecond.
    auto now_us = [] {
        timespec ts{};
        (void)clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
    };
    std::vector<double> took;
    for (int i = 0; i < kTimedStarts; ++i) {
        const double begun = now_us();
        const Outcome o = start_within(s, kTimedStartLimitMs);
        if (o.timed_out) {
            throw std::runtime_error("a timed start of " + s.program + " did not end in " +
                                     std::to_string(kTimedStartLimitMs) + " ms");
        }
        took.push_back(now_us() - begun);
    }
    std::nth_element(took.begin(), took.begin() + kTimedStarts / 2, took.end());
    const double slowness = took[kTimedStarts / 2] / 1e3 / kReferenceStartMs;
    return std::min(std::max(slowness, 1.0), kMostSlowness);
}

double machine_slowness() {
    static const double measured = [] {
        Start s;
        s.program = probe();
        s.argv = {"probe"};
        return slowness_of(s);
    }();
    return assumed_slowness > 0 ? assumed_slowness : measured;
}

void set_machine_slowness(double slowness) {
    assumed_slowness = slowness;
}

long long limit_ms(const Start &s) {
    const double scale = timeout_scale();
    return static_cast<long long>(s.timeout_ms * machine_slowness() * scale);
}

Outcome start(const Start &s) {
    return start_within(s, limit_ms(s));
}

bool cannot_set_up(const Outcome &o) {
    return WIFEXITED(o.status) && WEXITSTATUS(o.status) == kCannotSetUp;
}

std::string exec_failure(const Start &s, const Outcome &o) {
    if (o.exec_errno == 0) {
        return "";
    }
    // Each word is shown by its first bytes, with a byte that is not
    // printable ASCII as \xHH.
    auto shown = [](const std::string &w) {
        std::string text = "\"";
        for (std::size_t i = 0; i < w.size() && i < 60; ++i) {
            const auto byte = static_cast<unsigned char>(w[i]);
            if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
                text += static_cast<char>(byte);
            } else {
                char hex[8];
                (void)std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(byte));
                text += hex;
            }
        }
        text += "\"";
        return w.size() > 60 ? text + "... (" + std::to_string(w.size()) + " bytes)" : text;
    };
    std::string words;
    for (std::size_t i = 0; i < s.argv.size() && i < 4; ++i) {
        words += (i == 0 ? "" : ", ") + shown(s.argv[i]);
    }
    if (s.argv.size() > 4) {
        words += " and " + std::to_string(s.argv.size() - 4) + " more";
    }
    return "the harness could not exec " + s.program + ": " + strerror(o.exec_errno) + " (errno " +
           std::to_string(o.exec_errno) + "), with " + std::to_string(s.argv.size()) + " words (" +
           words + ") and " + std::to_string(s.env.size()) + " environment entries";
}

std::string find_on_path(const std::string &name) {
    const char *path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

Start through_launcher(const std::vector<std::string> &words, std::vector<std::string> env) {
    Start s;
    s.program = launcher();
    s.argv = {"run"};
    s.argv.insert(s.argv.end(), words.begin(), words.end());
    s.env = std::move(env);
    return s;
}

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

Report parse(const std::string &out) {
    Report r;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        words >> key;
        std::getline(words >> std::ws, value);
        if (key == "pid") {
            r.pid = std::stol(value);
        } else if (key == "ppid") {
            r.ppid = std::stol(value);
        } else if (key == "arg") {
            r.args.push_back(unhex(value));
        } else if (key == "env") {
            r.env.push_back(unhex(value));
        } else if (key == "cwd") {
            r.cwd = unhex(value);
        } else if (key == "pgrp") {
            r.pgrp = std::stol(value);
        } else if (key == "sid") {
            r.sid = std::stol(value);
        } else if (key == "umask") {
            r.umask = std::stoi(value, nullptr, 8);
        } else if (key == "nice") {
            r.nice = std::stoi(value);
        } else if (key == "limit") {
            std::size_t blank = value.find(' ');
            r.limits[std::stoi(value.substr(0, blank))] = value.substr(blank + 1);
        } else if (key == "fd") {
            std::size_t blank = value.find(' ');
            r.fds[std::stoi(value.substr(0, blank))] = value.substr(blank + 1);
        } else if (key == "sig") {
            std::istringstream v(value);
            int sig = 0;
            std::string action;
            v >> sig >> action;
            r.actions[sig] = action;
        } else if (key == "blocked") {
            r.blocked.insert(std::stoi(value));
        } else if (key == "pending") {
            r.pending.insert(std::stoi(value));
        } else if (key == "sched") {
            r.sched = value;
        } else if (key == "cwd-error") {
            r.cwd_error = std::stoi(value);
        } else if (key == "foreground") {
            const std::size_t blank = value.find(' ');
            r.foreground[std::stoi(value.substr(0, blank))] = std::stol(value.substr(blank + 1));
        } else if (key == "kept") {
            const std::size_t blank = value.find(' ');
            r.kept[value.substr(0, blank)] =
                blank == std::string::npos ? "" : value.substr(blank + 1);
        } else if (key == "timer") {
            std::istringstream v(value);
            int which = 0;
            Report::Timer timer;
            v >> which >> timer.value >> timer.interval;
            r.timers[which] = timer;
        } else if (key == "lock") {
            const std::size_t blank = value.find(' ');
            r.locks[std::stoi(value.substr(0, blank))] = value.substr(blank + 1);
        } else if (key == "tty") {
            const std::size_t blank = value.find(' ');
            r.ttys[std::stoi(value.substr(0, blank))] = value.substr(blank + 1);
        } else if (key == "typeahead") {
            const std::size_t blank = value.find(' ');
            r.typeahead_count = std::stol(value.substr(0, blank));
            r.typeahead = blank == std::string::npos ? "" : unhex(value.substr(blank + 1));
        } else if (key == "survived") {
            r.survived = true;
        }
    }
    return r;
}

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/run-test.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        fail("mkdtemp");
    }
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The removal goes depth first and does not follow links. A link in the
    // tree is removed, never what it points at.
    auto remove_one = [](const char *path, const struct stat *, int, struct FTW *) {
        return remove(path) == 0 ? 0 : -1;
    };
    (void)nftw(path_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::write(const std::string &name, const std::string &text, mode_t mode) const {
    std::string file = path_ + "/" + name;
    std::FILE *f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        fail("fopen " + file);
    }
    (void)std::fwrite(text.data(), 1, text.size(), f);
    (void)std::fclose(f);
    if (chmod(file.c_str(), mode) != 0) {
        fail("chmod " + file);
    }
    return file;
}

std::string TempDir::mkdir(const std::string &name) const {
    std::string dir = path_ + "/" + name;
    if (::mkdir(dir.c_str(), 0755) != 0) {
        fail("mkdir " + dir);
    }
    return dir;
}

std::string TempDir::link(const std::string &target, const std::string &name) const {
    std::string file = path_ + "/" + name;
    if (symlink(target.c_str(), file.c_str()) != 0) {
        fail("symlink " + file);
    }
    return file;
}

}  // namespace harness

// This is every suite's main. It is GoogleTest's, after one check of the
// launcher under test. A launcher that cannot be tested fails every case with
// the reason, before any case runs. Otherwise each case would fail for a
// reason of its own (a status of 201, or a timeout), or be skipped. Listing
// the cases, as CTest does to find them, needs no launcher.
int main(int argc, char **argv) {
    const bool listing = std::any_of(argv, argv + argc, [](const char *arg) {
        return std::strcmp(arg, "--gtest_list_tests") == 0;
    });
    try {
        ::testing::InitGoogleTest(&argc, argv);
        if (!listing) {
            const std::string problem = harness::launcher_problem();
            if (!problem.empty()) {
                (void)std::fprintf(stderr, "%s\n", problem.c_str());
                return 1;
            }
        }
        return RUN_ALL_TESTS();
    } catch (const std::exception &e) {
        (void)std::fprintf(stderr, "the suite could not start: %s\n", e.what());
        return 1;
    }
}
