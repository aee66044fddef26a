// These are black-box tests of the launcher. Each case starts it as a real
// process, and looks through the probe at what the started command received.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "launcher_fixture.hpp"
#include "row_skips.hpp"

namespace {

using harness::describe;
using harness::Outcome;
using harness::parse;
using harness::Report;
using harness::Start;

std::string octal(int mode) {
    char text[16];
    (void)std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode));
    return text;
}

// A pseudo-terminal. The command gets its terminal side as its standard
// input, and the case types on the other side.
struct Terminal {
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        const char *name = nullptr;
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            name = ptsname(master);
        }
        if (name != nullptr) {
            slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~Terminal() {
        for (int fd : {slave, master}) {
            if (fd >= 0) {
                (void)close(fd);
            }
        }
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // This types TEXT, one line, and waits until the terminal side has all of
    // it to read, which a pseudo-terminal passes on a moment later. It gives
    // false where the count of what waits cannot be read.
    bool type(const std::string &text) const {
#ifdef FIONREAD
        if (write(master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return false;
        }
        for (int tries = 0; tries < 5000; ++tries) {
            int waiting = 0;
            if (ioctl(slave, FIONREAD, &waiting) != 0) {
                return false;
            }
            if (static_cast<std::size_t>(waiting) == text.size()) {
                return true;
            }
            timespec tick{0, 1000000};
            (void)nanosleep(&tick, nullptr);
        }
#else
        (void)text;
#endif
        return false;
    }

    int master = -1;
    int slave = -1;
};

// Whatever its own name, and with a terminal on the standard input where a
// line waits to be read, the launcher exits 1, writes nothing and reads
// nothing.
TEST_F(Launcher, WithoutACommandWordExitsOneInSilence) {
    RowSkips skips;
    struct Row {
        const char *name;
        const char *typed;  // a line typed ahead on a terminal, or none
    };
    const Row rows[] = {
        {"run", nullptr},
        {"any-name-at-all", nullptr},
        {"run", "exit 5\n"},
    };
    for (const Row &row : rows) {
        const std::string label =
            std::string(row.name) + (row.typed != nullptr ? ", typeahead on a terminal" : "");
        SCOPED_TRACE(label);
        Start s = through({});
        s.argv = {row.name};
        const Terminal terminal;
        if (row.typed != nullptr) {
            if (terminal.slave < 0 || !terminal.type(row.typed)) {
                skips.skip(label, "no pseudo-terminal with a count of its typeahead here");
                continue;
            }
            s.stdin_fd = terminal.slave;
        }
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 1");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
#ifdef FIONREAD
        if (row.typed != nullptr) {
            int waiting = -1;
            EXPECT_EQ(ioctl(terminal.slave, FIONREAD, &waiting), 0);
            EXPECT_EQ(waiting, static_cast<int>(strlen(row.typed))) << "the typeahead left unread";
        }
#endif
    }
    if (skips.all(std::size(rows))) {
        GTEST_SKIP() << skips.reasons();
    }
}

// An empty argument vector has an argc of 0, and no name at all. Not every
// system can start a program with one, so the probe is started with one
// first, and it shows what this system does.
TEST_F(Launcher, WithAnEmptyArgumentVectorExitsOneInSilence) {
    Start direct;
    direct.program = harness::probe();
    direct.env = env_;
    const Outcome seen = harness::start(direct);
    if (harness::cannot_set_up(seen) && seen.exec_errno == E2BIG) {
        // Cygwin 3.5 and later refuse such an exec with E2BIG.
        GTEST_SKIP() << "this system refuses to exec a program with an empty argument "
                        "vector (E2BIG), so the launcher cannot be started with argc of 0";
    }
    ASSERT_EQ(describe(seen.status), "exit 0") << harness::exec_failure(direct, seen) << seen.err;
    const std::vector<std::string> given = parse(seen.out).args;
    if (!given.empty()) {
        // Linux 5.18 and later give one empty word. Cygwin 3.3 rebuilds the
        // vector from the Windows command line, which under Wine holds the
        // program's own path. Either way the launcher would see a word, not
        // an argc of 0.
        std::string words;
        for (const std::string &word : given) {
            words += (words.empty() ? "\"" : ", \"") + word + "\"";
        }
        GTEST_SKIP() << "this system starts a program given an empty argument vector with "
                     << (given.size() == 1 ? "the word " : "the words ") << words
                     << ", so the launcher cannot be started with argc of 0";
    }
    Start s = through({});
    s.argv = {};
    Outcome o = harness::start(s);
    EXPECT_EQ(describe(o.status), "exit 1") << harness::exec_failure(s, o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

// A "#!" line that names a missing interpreter fails the exec as a missing
// file does, and the script itself never starts. When the script is named by
// its path, the launcher gives the one line and 127. When the script is found
// on PATH, glibc and musl pass it over as they would a missing file, and a
// later match runs. The execvp of Cygwin looks along PATH once, for the first
// file that it may run, and makes one start of it. When that start fails, the
// search is over, and the later match never runs.
TEST_F(Launcher, AScriptWhoseInterpreterIsMissingNeverStarts) {
    const std::string first = dir_.mkdir("first");
    const std::string script = dir_.write("first/probe", "#!/nonexistent/interpreter\n", 0755);
    Start s = through({"probe", "arg"});
    s.env[0] = "PATH=" + harness::loadable_path(first + ":" + bin_);
    Outcome o = harness::start(s);
    if (harness::launcher_libc() == "cygwin") {
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found("probe"));
    } else {
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).args, (std::vector<std::string>{"probe", "arg"}));
    }

    o = harness::start(through({script, "arg"}));
    EXPECT_EQ(describe(o.status), "exit 127");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, not_found(script));
}

// The execvp of glibc and of musl goes on to a later match only after a file
// that is missing, not a directory, or not executable (ENOENT, ENOTDIR,
// EACCES). The execvp of glibc also goes on after ESTALE, ENODEV and
// ETIMEDOUT. Any other failure of a file that was found ends the search at
// once. The later match never runs, and the start fails with the line and
// 127. Two such files each get a row of their own. One is held open for
// writing (ETXTBSY), and the other is a link to itself (ELOOP). Cygwin ends
// its search at the first file that it may run, whatever befalls it. It runs
// a script that is held open for writing, but it refuses a program held so
// (EBUSY), so there the busy row is a copy of the probe. A search that waits
// for the busy file to be free never ends, as the writer is held until the
// row is done. The harness's limit on the start kills such a search.
TEST_F(Launcher, TheSearchEndsAtAFileThatIsBusyOrALoopOfLinks) {
    // These are the later matches, which must not run.
    for (const char *name : {"busy-probe", "loop-probe"}) {
        dir_.link(harness::probe(), std::string("bin/") + name);
    }
    // This is the control: named by its path, the file does not start. It
    // has the case's environment, whose PATH leads a Cygwin program to
    // cygwin1.dll. So a copy of the probe fails only for being busy.
    auto by_path = [&](const std::string &path) {
        Start direct;
        direct.program = path;
        direct.argv = {"probe"};
        direct.env = env_;
        return harness::start(direct);
    };
    // When the file comes first along PATH, it ends the search.
    auto search_ends_in = [&](const std::string &dir, const std::string &name) {
        Start s = through({name, "arg"});
        s.env[0] = "PATH=" + harness::loadable_path(dir + ":" + bin_);
        const Outcome o = harness::start(s);
        EXPECT_FALSE(o.timed_out) << "the search did not end";
        EXPECT_NE(o.out.rfind("pid ", 0), 0U) << "the later match or the file ran:\n" << o.out;
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found(name));
    };
    const std::string cannot_exec = "exit " + std::to_string(harness::kCannotExec);
    RowSkips skips;

    auto busy_row = [&] {
        SCOPED_TRACE("busy-probe, a file held open for writing");
        const std::string script = dir_.mkdir("script");
        const std::string program = dir_.mkdir("program");
        dir_.write("script/busy-probe", "#!/bin/sh\necho the busy file ran\n", 0755);
        std::string bytes;
        std::FILE *f = std::fopen(harness::probe().c_str(), "rb");
        ASSERT_NE(f, nullptr) << harness::probe();
        char chunk[65536];
        for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
            bytes.append(chunk, got);
        }
        (void)std::fclose(f);
        dir_.write("program/busy-probe", bytes, 0755);
        const Descriptor script_writer(
            open((script + "/busy-probe").c_str(), O_WRONLY | O_CLOEXEC));
        const Descriptor program_writer(
            open((program + "/busy-probe").c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_GE(script_writer.fd, 0);
        ASSERT_GE(program_writer.fd, 0);

        std::string busy = script;
        Outcome control = by_path(script + "/busy-probe");
        if (control.out == "the busy file ran\n") {
            busy = program;
            control = by_path(program + "/busy-probe");
        }
        if (control.out.rfind("pid ", 0) == 0) {
            skips.skip("busy-probe",
                       "this system runs a file that is open for writing, be it a "
                       "script or a program");
            return;
        }
        ASSERT_EQ(describe(control.status), cannot_exec) << control.out << control.err;
        search_ends_in(busy, "busy-probe");
    };

    auto loop_row = [&] {
        SCOPED_TRACE("loop-probe, a link to itself");
        if (harness::launcher_libc() == "cygwin") {
            // The row is not started there. The crash ends the launcher with
            // no line, and it may leave a stack dump behind.
            skips.skip("loop-probe",
                       "under Wine, a loop of links first along PATH crashes execvp inside "
                       "Cygwin, on 3.3.6 and on 3.6.10 alike: SIGSEGV in strlen, called from "
                       "its suffix search, status 139 and no line (on 3.3.6 a loop named by "
                       "its path crashes execvp too); what Windows itself does has not been "
                       "seen");
            return;
        }
        const std::string loop = dir_.mkdir("loop");
        dir_.link("loop-probe", "loop/loop-probe");
        const Outcome control = by_path(loop + "/loop-probe");
        ASSERT_EQ(describe(control.status), cannot_exec) << control.out << control.err;
        search_ends_in(loop, "loop-probe");
    };

    busy_row();
    loop_row();
    if (skips.all(2)) {
        GTEST_SKIP() << skips.reasons();
    }
}

// Once the exec has failed, the line is all that is left to do. The status is
// 127 whether or not the line can be written. Nothing is left to inherit the
// launcher's signal actions. So a standard error that nobody reads any more
// must not turn the failed start into a death by SIGPIPE, nor a file at the
// caller's file size limit into a death by SIGXFSZ. A standard error that is
// closed, or that is full and set not to block, takes no line. The launcher
// neither waits for it nor writes elsewhere.
TEST_F(Launcher, AFailedStartEnds127WhenTheLineCannotBeWritten) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Descriptor reader(ends[0]);
    const Descriptor writer(ends[1]);
    ASSERT_EQ(fcntl(writer.fd, F_SETFL, fcntl(writer.fd, F_GETFL) | O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (write(writer.fd, block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN) << "the pipe could not be filled";
    while (write(writer.fd, "x", 1) > 0) {
    }

    // Two logs at the file size limit that the launcher is given: an empty
    // one under a limit of 0, and one of 4096 bytes, open for appending,
    // under a limit of 4096.
    const std::string empty_log = dir_.write("empty.log", "", 0644);
    const std::string full_log = dir_.write("full.log", block, 0644);
    const Descriptor empty(open(empty_log.c_str(), O_WRONLY | O_CLOEXEC));
    const Descriptor full(open(full_log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_GE(empty.fd, 0);
    ASSERT_GE(full.fd, 0);
    rlimit size_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &size_limit), 0);

    struct Case {
        const char *name;
        bool broken = false;
        bool closed = false;
        int fd = -1;
        rlim_t size_limit = RLIM_INFINITY;  // the soft RLIMIT_FSIZE
        std::string log;                    // a file that must not grow
    };
    const std::vector<Case> cases = {
        {"a pipe whose reader has gone", true, false, -1, RLIM_INFINITY, ""},
        {"closed", false, true, -1, RLIM_INFINITY, ""},
        {"a full pipe that does not block", false, false, writer.fd, RLIM_INFINITY, ""},
        {"a file under a size limit of 0", false, false, empty.fd, 0, empty_log},
        {"a file already at its size limit", false, false, full.fd, block.size(), full_log},
    };
    RowSkips skips;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s = through({"no-such-command", "arg"});
        s.broken_stderr = c.broken;
        s.closed_stderr = c.closed;
        s.stderr_fd = c.fd;
        if (c.size_limit != RLIM_INFINITY) {
            s.limits[RLIMIT_FSIZE] = {c.size_limit, size_limit.rlim_max};
        }
        Outcome o = harness::start(s);
        if (harness::cannot_set_up(o) && !c.log.empty()) {
            // Cygwin refuses to set RLIMIT_FSIZE (EINVAL).
            skips.skip(c.name, "this system does not let RLIMIT_FSIZE be set");
            continue;
        }
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        if (!c.log.empty()) {
            struct stat log {};
            ASSERT_EQ(stat(c.log.c_str(), &log), 0);
            EXPECT_EQ(static_cast<rlim_t>(log.st_size), c.size_limit)
                << "the log grew past its limit";
        }
    }
    if (skips.all(cases.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

TEST_F(Launcher, ArgumentsReachTheCommandUnchangedAndInOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-"},
        {"--", "-x", "--help", "-v"},
        {"a b", "'single'", "\"double\"", "$HOME", "*", "`id`", "$(id)", "a;b|c&d"},
        {"", "", "between empties", ""},
        {"line\nbreak", "tab\there", "%s%n%x"},
        {"\x01\x7f\x80\xff", "caf\xc3\xa9"},
    };
    for (const auto &args : cases) {
        std::vector<std::string> words = {"probe"};
        words.insert(words.end(), args.begin(), args.end());
        SCOPED_TRACE(::testing::PrintToString(words));
        Outcome o = harness::start(through(words));
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).args, words);
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Launcher, TheCommandSeesTheWordAsTypedNotTheResolvedPath) {
    // A command of the launcher's own name is a command like any other.
    dir_.link(harness::probe(), "bin/run");
    const std::vector<std::string> words = {
        "probe",          // found on PATH
        "-probe",         // found on PATH, though it looks like an option
        "run",            // found on PATH, with the launcher's name
        bin_ + "/probe",  // an absolute path
        "sub/probe",      // relative to the working directory, not PATH
        "./sub/probe",
    };
    for (const std::string &word : words) {
        SCOPED_TRACE(word);
        Outcome o = harness::start(through({word, "arg"}));
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).args, (std::vector<std::string>{word, "arg"}));
    }
}

// With PATH unset, execvp searches a list of the C library's own, and no
// more: the lists that the man page gives. Neither holds the working
// directory or an sbin directory. Cygwin 3.3.6 searches nothing then.
TEST_F(Launcher, WithPathUnsetTheSearchIsTheCLibrarysOwn) {
    const std::string libc = harness::launcher_libc();
    std::vector<std::string> no_path;
    std::copy_if(env_.begin(), env_.end(), std::back_inserter(no_path),
                 [](const std::string &e) { return e.rfind("PATH=", 0) != 0; });

    // A shell is in /bin everywhere. Cygwin is the exception: it searches
    // nothing (before 3.4) or the working directory alone (since 3.4).
    Start s = through({"sh", "-c", "echo found"});
    s.env = no_path;
    Outcome o = harness::start(s);
    if (libc == "cygwin") {
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.err, not_found("sh"));
    } else {
        EXPECT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(o.out, "found\n");
    }

    // This command is in the working directory alone. The lists of glibc and
    // musl leave that directory out, and so did Cygwin before 3.4.
    dir_.link(harness::probe(), "work/run-test-here-only");
    s = through({"run-test-here-only"});
    s.env = no_path;
    o = harness::start(s);
    if (libc == "cygwin" && harness::cygwin_3_4_or_later()) {
        EXPECT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).args, (std::vector<std::string>{"run-test-here-only"}));
    } else {
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.err, not_found("run-test-here-only"));
    }

    // A command in /usr/local/bin alone is found by musl alone, and one in
    // an sbin directory alone by neither: the list holds no sbin directory.
    // Each directory is one of the case's own, bound there in a mount
    // namespace.
    struct Row {
        const char *dir;
        bool musl_finds;
    };
    const std::vector<Row> rows = {
        {"/usr/local/bin", true},
        {"/usr/local/sbin", false},
        {"/usr/sbin", false},
        {"/sbin", false},
    };
    RowSkips skips;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dir);
        std::string name = std::string("run-test-only") + row.dir;
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string bound = dir_.mkdir("bound" + name);
        dir_.link(harness::probe(), bound.substr(dir_.path().size() + 1) + "/" + name);
        s = through({name});
        s.env = no_path;
        s.mounts = {{row.dir, bound}};
        o = harness::start(s);
        if (harness::cannot_set_up(o)) {
            skips.skip(row.dir, std::string("cannot bind a directory over ") + row.dir +
                                    " here (needs Linux mount namespaces, as root, and the "
                                    "directory)");
            continue;
        }
        if (libc == "musl" && row.musl_finds) {
            EXPECT_EQ(describe(o.status), "exit 0") << o.err;
            EXPECT_EQ(parse(o.out).args, (std::vector<std::string>{name}));
        } else {
            EXPECT_EQ(describe(o.status), "exit 127");
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, not_found(name));
        }
    }
    if (skips.all(rows.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

#ifdef __linux__
// This ends and reaps every child of the test process, and gives their
// process IDs. It finds them through each thread's list in /proc, where a
// child that has ended but is not yet reaped is listed too. The case has no
// other child at that point.
std::vector<long> end_own_children() {
    std::vector<long> children;
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return {-1};
    }
    // One thread reads the directory, and glibc deprecates readdir_r.
    // cppcheck-suppress readdirCalled
    while (const dirent *task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        long child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    (void)closedir(tasks);
    for (long child : children) {
        (void)kill(static_cast<pid_t>(child), SIGKILL);
        (void)waitpid(static_cast<pid_t>(child), nullptr, 0);
    }
    // A kernel without those lists still lets us wait. A child that has
    // ended is reaped here, and one that runs still shows as -1.
    while (true) {
        const pid_t other = waitpid(-1, nullptr, WNOHANG);
        if (other <= 0) {
            if (other == 0) {
                children.push_back(-1);
            }
            break;
        }
        children.push_back(other);
    }
    return children;
}
#endif

#ifdef __linux__
// This writes TEXT to the file at PATH, such as one of /proc/self, and says
// whether all of it was written. It makes only async-signal-safe calls.
bool write_file(const char *path, const char *text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::size_t size = strlen(text);
    const bool whole = write(fd, text, size) == static_cast<ssize_t>(size);
    return close(fd) == 0 && whole;
}
#endif

// A limit below the test's own hard limit (and so one that it may set),
// at most SOFT and HARD.
rlimit below_own(int resource, rlim_t soft, rlim_t hard) {
    rlimit own{};
    (void)getrlimit(resource, &own);
    return {std::min(soft, own.rlim_max), std::min(hard, own.rlim_max)};
}

// Everything of the process but SIGINT and SIGQUIT reaches the command as the
// caller set it up. Each row is one attribute, as the caller had it and as
// the command found it. The caller's attributes are not the defaults, so a
// launcher that set the defaults would show.
TEST_F(Launcher, TheCommandTakesOverTheProcessAsItIs) {
    RowSkips skips;
    // The standard error and a kept descriptor are files of their own, at
    // offsets of their own. So another file at the same number would show.
    // The standard error has flags beyond its mode, and the caller holds a
    // lock on its file.
    dir_.write("input", "0123456789", 0644);
    const Descriptor in_file(open((dir_.path() + "/input").c_str(), O_RDONLY));
    const std::string log = dir_.path() + "/log";
    const Descriptor log_file(
        open(log.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CREAT | O_CLOEXEC, 0644));
    const int in = in_file.fd;
    const int err = log_file.fd;
    ASSERT_GE(in, 0);
    ASSERT_GE(err, 0);
    ASSERT_EQ(lseek(in, 4, SEEK_SET), 4);
    ASSERT_EQ(write(err, "abc", 3), 3);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 2;  // from the third byte to the end of the file

    // These are taken before the start. The command shares these open files
    // with us, so a change that it made to one would show on our side too.
    const std::string in_identity = identity(in);
    const std::string err_identity = identity(err);

    Start s = through({"probe"});
    s.keep_fd = in;
    s.stderr_fd = err;
    s.stdout_flags = O_APPEND | O_NONBLOCK;
    s.stdout_pipe_size = 128 * 1024;  // Linux: twice the usual 64 KiB
    s.umask = 0257;
    s.nice = 3;
    // SIGUSR1 is blocked, and one is pending at the start (prepare raises it).
    s.block = {SIGUSR1};

    // The standard input is a terminal whose modes are not its defaults, and
    // a line waits on it, typed before the start.
    const Terminal terminal;
    const std::string typed = "typed ahead\n";
    std::string modes;
    if (terminal.slave >= 0) {
        termios own{};
        ASSERT_EQ(tcgetattr(terminal.slave, &own), 0);
        own.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
        ASSERT_EQ(tcsetattr(terminal.slave, TCSANOW, &own), 0);
        modes = terminal_text(terminal.slave);
        s.stdin_fd = terminal.slave;
    }
    const bool typed_ahead = terminal.slave >= 0 && terminal.type(typed);

#ifdef __CYGWIN__
    // Cygwin keeps RLIMIT_CORE alone. It refuses to set RLIMIT_CPU and
    // RLIMIT_FSIZE (EINVAL), and it reports RLIMIT_NOFILE as OPEN_MAX whatever
    // was set.
    s.limits = {{RLIMIT_CORE, below_own(RLIMIT_CORE, 1 << 20, RLIM_INFINITY)}};
#else
    // The soft NOFILE limit is below the hard one, and not the usual 1024.
    // The hard one is above 1024, so that a launcher without the privilege
    // to raise a hard limit could still set either of those.
    // The harness sets the soft core limit to 0 unless a case sets it.
    s.limits = {{RLIMIT_NOFILE, below_own(RLIMIT_NOFILE, 200, 2048)},
                {RLIMIT_CPU, below_own(RLIMIT_CPU, 3000, 3600)},
                {RLIMIT_FSIZE, below_own(RLIMIT_FSIZE, rlim_t{1} << 30, rlim_t{1} << 31)},
                {RLIMIT_CORE, below_own(RLIMIT_CORE, 1 << 20, 64 << 20)},
                {RLIMIT_STACK, below_own(RLIMIT_STACK, 4 << 20, 512 << 20)}};
#endif
#ifdef __linux__
    s.limits[RLIMIT_MEMLOCK] = below_own(RLIMIT_MEMLOCK, 1 << 20, 4 << 20);
    s.limits[RLIMIT_LOCKS] = below_own(RLIMIT_LOCKS, 100, 200);
    s.limits[RLIMIT_SIGPENDING] = below_own(RLIMIT_SIGPENDING, 300, 600);
    s.limits[RLIMIT_MSGQUEUE] = below_own(RLIMIT_MSGQUEUE, 4096, 8192);
    s.limits[RLIMIT_RTTIME] = below_own(RLIMIT_RTTIME, 5000000, 6000000);

    // The command runs on one CPU of the test's own.
    cpu_set_t own_cpus;
    CPU_ZERO(&own_cpus);
    ASSERT_EQ(sched_getaffinity(0, sizeof own_cpus, &own_cpus), 0);
    int one_cpu = 0;
    while (CPU_ISSET(one_cpu, &own_cpus) == 0) {
        ++one_cpu;
    }
#endif
    // The timers run, far from their end. POSIX has an exec keep the real
    // one, and Linux keeps the other two.
    constexpr long long kTimerValue = 1000LL * 1000000;
    constexpr long long kTimerInterval = 500LL * 1000000;
    s.prepare = [&lock
#ifdef __linux__
                 ,
                 one_cpu
#endif
    ]() {
        if (fcntl(STDERR_FILENO, F_SETLK, &lock) != 0 || raise(SIGUSR1) != 0) {
            return false;
        }
        for (int which : kTimers) {
            const itimerval timer{{kTimerInterval / 1000000, 0}, {kTimerValue / 1000000, 0}};
            if (setitimer(which, &timer, nullptr) != 0 && which == ITIMER_REAL) {
                return false;
            }
        }
#ifdef __linux__
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(one_cpu, &one);
        // SCHED_BATCH, which <sched.h> names only for _GNU_SOURCE, at its
        // one priority. An OOM adjustment and a core dump filter of other
        // than their defaults (0 and 0x33) may be set by any process.
        constexpr int kSchedBatch = 3;
        const sched_param batch{};
        return sched_setscheduler(0, kSchedBatch, &batch) == 0 &&
               write_file("/proc/self/oom_score_adj", "100") &&
               write_file("/proc/self/coredump_filter", "0x23") &&
               sched_setaffinity(0, sizeof one, &one) == 0 &&
               prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#else
        return true;
#endif
    };

#ifdef __linux__
    // Whatever the launcher starts beside the command becomes our child once
    // the command has ended, as we are a subreaper.
    int was_subreaper = 0;
    ASSERT_EQ(prctl(PR_GET_CHILD_SUBREAPER, &was_subreaper), 0);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
#endif
    Outcome o = harness::start(s);
#ifdef __linux__
    const std::vector<long> left_behind = end_own_children();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, was_subreaper), 0);
#endif
    std::string written;
    if (std::FILE *f = std::fopen(log.c_str(), "r")) {
        char buf[4096];
        written.assign(buf, std::fread(buf, 1, sizeof buf, f));
        (void)std::fclose(f);
    }
    ASSERT_FALSE(harness::cannot_set_up(o)) << "the caller's state could not be set up";
    ASSERT_EQ(describe(o.status), "exit 0") << written;
    EXPECT_FALSE(o.timed_out) << "the command's output stayed open past the time limit";
    Report r = parse(o.out);

    struct Row {
        std::string attribute;
        std::string caller;   // as the caller set it up
        std::string command;  // as the command found it
    };
    std::vector<Row> rows = {
        {"process ID", std::to_string(o.pid), std::to_string(r.pid)},
        {"parent", std::to_string(getpid()), std::to_string(r.ppid)},
        {"process group", std::to_string(getpgrp()), std::to_string(r.pgrp)},
        {"session", std::to_string(getsid(0)), std::to_string(r.sid)},
        {"umask", octal(0257), octal(r.umask)},
        {"nice", std::to_string(std::min(getpriority(PRIO_PROCESS, 0) + 3, NZERO - 1)),
         std::to_string(r.nice)},
        {"environment", ::testing::PrintToString(env_), ::testing::PrintToString(r.env)},
        {"working directory", work_, r.cwd},
        {"the standard error's log, as the command left it", "abc", written},
        {"blocked signals", ::testing::PrintToString(std::set<int>{SIGUSR1}),
         ::testing::PrintToString(r.blocked)},
        {"pending signals", ::testing::PrintToString(std::set<int>{SIGUSR1}),
         ::testing::PrintToString(r.pending)},
    };
    // These are the limits that the case set, and the others as the test has
    // them.
    for (int resource : kLimits) {
        rlimit limit{};
        ASSERT_EQ(getrlimit(resource, &limit), 0);
        if (auto set = s.limits.find(resource); set != s.limits.end()) {
            limit = set->second;
        }
        rows.push_back(
            {"limit " + std::to_string(resource), limit_text(limit), r.limits[resource]});
    }
    // A descriptor's text has its flags, such as O_APPEND and O_NONBLOCK,
    // and on Linux the size of a pipe. One that the command may not inherit
    // (FD_CLOEXEC) is missing from its list.
    const std::map<int, std::string> fds = {
        {STDIN_FILENO, terminal.slave >= 0 ? identity(terminal.slave) : r.fds[STDIN_FILENO]},
        {STDOUT_FILENO, o.out_identity},
        {STDERR_FILENO, err_identity},
        {in, in_identity},
    };
    rows.push_back(
        {"open descriptors", ::testing::PrintToString(fds), ::testing::PrintToString(r.fds)});
    rows.push_back(
        {"record locks held",
         ::testing::PrintToString(std::map<int, std::string>{{STDERR_FILENO, lock_text(lock)}}),
         ::testing::PrintToString(r.locks)});

    // A timer's time left is less than was set by at most the time limit of
    // the start. A CPU timer may read one clock tick above what was set (4 ms
    // at 250 Hz), and a second is allowed for that.
    const long long bound = harness::limit_ms(s) * 1000;
    const long long most = kTimerValue + 1000000;
    const std::string armed = "armed, more than " + std::to_string(kTimerValue - bound) +
                              " us and at most " + std::to_string(most) + " us left, every " +
                              std::to_string(kTimerInterval) + " us";
    for (int which : kTimers) {
        const std::string name = "interval timer " + std::to_string(which);
#ifndef __linux__
        if (which != ITIMER_REAL) {
            skips.skip(name, "POSIX has an exec keep only the real timer");
            continue;
        }
#endif
        std::string found = "(not reported)";
        if (auto at = r.timers.find(which); at != r.timers.end()) {
            const Report::Timer &t = at->second;
            found = t.value > kTimerValue - bound && t.value <= most && t.interval == kTimerInterval
                        ? armed
                        : "value " + std::to_string(t.value) + " us, every " +
                              std::to_string(t.interval) + " us";
        }
        rows.push_back({name, armed, found});
    }

    if (terminal.slave < 0) {
        skips.skip("the terminal's modes", "no pseudo-terminal could be had here");
    } else {
        rows.push_back({"the terminal's modes",
                        ::testing::PrintToString(std::map<int, std::string>{{STDIN_FILENO, modes}}),
                        ::testing::PrintToString(r.ttys)});
    }
    if (!typed_ahead) {
        skips.skip("typeahead", "no count of what waits on a terminal (FIONREAD) here");
    } else {
        rows.push_back({"typeahead", std::to_string(typed.size()) + " " + typed,
                        std::to_string(r.typeahead_count) + " " + r.typeahead});
    }

#ifdef __linux__
    rows.push_back({"processes left behind by the launcher",
                    ::testing::PrintToString(std::vector<long>{}),
                    ::testing::PrintToString(left_behind)});

    // The caller's side of these is what the probe gets when it is started
    // directly, in the same state. A fresh child may differ from the test
    // process: its I/O priority follows the nice value once it has an I/O
    // context.
    Start direct = s;
    direct.program = harness::probe();
    direct.argv = {"probe"};
    Outcome d = harness::start(direct);
    ASSERT_EQ(describe(d.status), "exit 0") << d.err;
    const Report caller = parse(d.out);
    for (const Kept &attribute : kKeptAcrossExec) {
        if (attribute.everywhere) {
            EXPECT_EQ(caller.kept.count(attribute.name), 1U)
                << "the probe did not report " << attribute.name;
        }
        auto side = [&attribute](const Report &report) {
            auto at = report.kept.find(attribute.name);
            return at == report.kept.end() ? std::string("(none)") : at->second;
        };
        const std::string row = std::string(attribute.name) + ": " + attribute.why;
        if (strcmp(attribute.name, "session_keyring") == 0 && side(caller).rfind("-1 ", 0) == 0) {
            skips.skip(row, "the kernel refuses keyctl here (" + side(caller) + ")");
            continue;
        }
        rows.push_back({row, side(caller), side(r)});
    }
    // These show that the direct start had what the case set up, which is
    // not what a process has by default.
    rows.push_back({"scheduling policy and priority", "3 0", r.sched});
    const std::map<std::string, std::string> set_up = {
        {"oom_score_adj", "100"},
        {"coredump_filter", "00000023"},
        {"Cpus_allowed_list", std::to_string(one_cpu)},
        {"pdeathsig", std::to_string(SIGTERM)},
        {"subreaper", "1"},
    };
    for (const auto &[name, value] : set_up) {
        auto at = caller.kept.find(name);
        EXPECT_EQ(at == caller.kept.end() ? "(none)" : at->second, value)
            << name << ", as the probe started directly had it";
    }
#else
    skips.skip("processes left behind by the launcher",
               "a process becomes the reaper of its orphaned descendants only on Linux");
#endif

    for (const Row &row : rows) {
        EXPECT_EQ(row.command, row.caller) << row.attribute;
    }
}

// The probe's report, less what differs between two starts of it from one
// state: its process ID, the pipes of its standard output and error, and
// the numbers of process groups, which are given as whose group each is.
std::vector<std::string> shared_part(const std::string &out) {
    const Report r = parse(out);
    auto whose = [&r](long group) {
        if (group < 0) {
            return std::to_string(group);
        }
        if (group == r.pid) {
            return std::string("its own");
        }
        if (group == getpgrp()) {
            return std::string("the test's");
        }
        return std::string(group == getsid(0) ? "the test's session" : "another");
    };
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        long number = 0;
        words >> key;
        if (key == "pid" || line.rfind("fd 1 ", 0) == 0 || line.rfind("fd 2 ", 0) == 0) {
            continue;
        }
        if ((key == "pgrp" || key == "sid") && words >> number) {
            line = key + " " + whose(number);
        }
        int fd = 0;
        if (key == "foreground" && words >> fd >> number) {
            line = key + " " + std::to_string(fd) + " " + whose(number);
        }
        lines.push_back(line);
    }
    return lines;
}

#ifdef __linux__
// Linux's calls for credentials, through syscall(): glibc declares the
// wrappers only for _DEFAULT_SOURCE and _GNU_SOURCE. 32-bit x86 has the
// calls for 32-bit IDs under names of their own.
#ifdef SYS_setgroups32
constexpr long kSetGroups = SYS_setgroups32;
constexpr long kSetResGid = SYS_setresgid32;
constexpr long kSetResUid = SYS_setresuid32;
#else
constexpr long kSetGroups = SYS_setgroups;
constexpr long kSetResGid = SYS_setresgid;
constexpr long kSetResUid = SYS_setresuid;
#endif
#endif

// Each row puts the caller in a state that the big case above cannot have
// beside its own: a working directory that is gone, other credentials (which
// would clear its parent-death signal), a session of its own with a terminal,
// or a scheduling policy that waits for idle CPUs. The command must find all
// that the probe reports as the probe started directly from that state finds
// it.
TEST_F(Launcher, TheCommandFindsTheCallersStateAsADirectStartDoes) {
    RowSkips skips;
    const std::string gone = dir_.path() + "/gone";
    const Terminal terminal;
    const std::string slave_name =
        terminal.master >= 0 && ptsname(terminal.master) != nullptr ? ptsname(terminal.master) : "";
    const bool root = geteuid() == 0;
    // A launcher that dropped its effective IDs should still reach the
    // probe, so that the report shows the IDs that it has. The fixture's
    // directory is made to be searched by all.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
    struct Row {
        std::string name;
        std::string skip;  // why the row cannot run here, or ""
        std::function<bool()> prepare;
        bool removed_cwd = false;
        bool on_terminal = false;
    };
    std::vector<Row> rows;
    rows.push_back({"the fixture's own state", "", nullptr});
    rows.push_back({"a working directory that was removed", "",
                    [&gone]() { return rmdir(gone.c_str()) == 0; }, true});
    // The caller is a session leader in a process group of the background:
    // a child of it holds the terminal's foreground until it ends with its
    // parent.
    rows.push_back({"a background process group on the controlling terminal",
                    slave_name.empty() ? "no pseudo-terminal could be had here" : "",
                    [&slave_name]() {
                        if (setsid() < 0) {
                            return false;
                        }
                        const int tty = open(slave_name.c_str(), O_RDWR);
                        if (tty < 0 || dup2(tty, STDIN_FILENO) < 0) {
                            return false;
                        }
                        const pid_t holder = fork();
                        if (holder == 0) {
                            (void)setpgid(0, 0);
#ifdef __linux__
                            (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
                            (void)alarm(30);
                            while (true) {
                                (void)pause();
                            }
                        }
                        return holder > 0 && (setpgid(holder, holder) == 0 || errno == EACCES) &&
                               tcsetpgrp(STDIN_FILENO, holder) == 0 &&
                               tcgetpgrp(STDIN_FILENO) == holder;
                    },
                    false, true});
#ifdef __linux__
    rows.push_back({"supplementary groups 5 and 6", root ? "" : "only root may set groups", []() {
                        const gid_t groups[] = {5, 6};
                        return syscall(kSetGroups, 2, groups) == 0;
                    }});
    // The saved IDs differ from both too, though an exec sets them to the
    // effective ones.
    rows.push_back(
        {"real and effective IDs that differ", root ? "" : "only root may set these IDs", []() {
             return syscall(kSetResGid, 65534, 0, 1) == 0 && syscall(kSetResUid, 65534, 0, 1) == 0;
         }});
    // SCHED_IDLE (5), which <sched.h> names only for _GNU_SOURCE.
    rows.push_back({"the scheduling policy SCHED_IDLE", "", []() {
                        const sched_param zero{};
                        return sched_setscheduler(0, 5, &zero) == 0;
                    }});
#else
    const char *why = "this case sets it through Linux's own calls";
    rows.push_back({"supplementary groups 5 and 6", why, nullptr});
    // The saved IDs differ from both too, though an exec sets them to the
    // effective ones.
    rows.push_back({"real and effective IDs that differ", why, nullptr});
    rows.push_back({"the scheduling policy SCHED_IDLE", why, nullptr});
    (void)root;
#endif
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.skip.empty()) {
            skips.skip(row.name, row.skip);
            continue;
        }
        std::vector<std::string> seen[2];
        bool set_up = true;
        for (const bool launched : {false, true}) {
            Start s = through({"probe"});
            if (!launched) {
                s.program = harness::probe();
                s.argv = {"probe"};
            }
            s.prepare = row.prepare;
            if (row.removed_cwd) {
                s.cwd = dir_.mkdir("gone");
            }
            const Outcome o = harness::start(s);
#ifndef __linux__
            // Elsewhere a system may refuse a state, as one that will not
            // remove a directory in use. On Linux each row's state is had.
            if (harness::cannot_set_up(o)) {
                set_up = false;
                break;
            }
#endif
            ASSERT_FALSE(harness::cannot_set_up(o)) << "the caller's state could not be set up";
            ASSERT_EQ(describe(o.status), "exit 0") << o.err;
            seen[launched ? 1 : 0] = shared_part(o.out);
        }
        if (!set_up) {
            skips.skip(row.name, "this system would not put the caller in that state");
            continue;
        }
        auto direct_has = [&seen](const std::string &line) {
            return std::find(seen[0].begin(), seen[0].end(), line) != seen[0].end();
        };
        if (row.removed_cwd) {
            EXPECT_TRUE(direct_has("cwd-error " + std::to_string(ENOENT)))
                << "the probe started directly could still read its working directory";
        }
        if (row.on_terminal) {
            EXPECT_TRUE(direct_has("foreground 0 another"))
                << "the probe started directly was not in the terminal's background";
        }
        // The first line that differs, or a line of one that the other lacks.
        auto first_difference = [](const std::vector<std::string> &a,
                                   const std::vector<std::string> &b) {
            const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
            return (at.first == a.end() ? "(end)" : *at.first) + " | " +
                   (at.second == b.end() ? "(end)" : *at.second);
        };
        EXPECT_EQ(seen[1], seen[0]) << "first difference, through the launcher | direct: "
                                    << first_difference(seen[1], seen[0]);
    }
    if (skips.all(rows.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

// The standard input is a regular file, read up to an offset, and the
// standard output another, open for reading and writing at the start of a
// longer text. The command reads and writes at those offsets, as the
// caller's own next read and write would: its output lands over the text.
TEST_F(Launcher, TheStandardStreamsAreTheCallersFilesAtTheirOffsets) {
    dir_.write("input", "0123456789", 0644);
    const Descriptor input(open((dir_.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(input.fd, 0);
    ASSERT_EQ(lseek(input.fd, 4, SEEK_SET), 4);
    const std::string input_before = identity(input.fd);
    const std::string text(65536, 'x');
    const std::string path = dir_.write("out", text, 0644);
    const Descriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(file.fd, 0);
    const std::string before = identity(file.fd);
    Start s = through({"probe"});
    s.stdin_fd = input.fd;
    s.keep_fd = file.fd;
    const int fd = file.fd;
    s.prepare = [fd]() { return dup2(fd, STDOUT_FILENO) == STDOUT_FILENO && close(fd) == 0; };
    const Outcome o = harness::start(s);
    ASSERT_EQ(describe(o.status), "exit 0") << o.err;
    std::string held;
    if (std::FILE *f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        for (std::size_t got = 0; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            held.append(buf, got);
        }
        (void)std::fclose(f);
    }
    // The report is at the start, and the rest of the text follows it.
    const std::size_t report = held.find("pid ");
    ASSERT_NE(report, std::string::npos) << "no report in the file";
    EXPECT_EQ(report, 0U) << "the report did not start at offset 0";
    const std::size_t end = held.find('x', report);
    auto fds = parse(held.substr(report, end - report)).fds;
    EXPECT_EQ(fds[STDIN_FILENO], input_before) << "the standard input, as the command found it";
    EXPECT_EQ(fds[STDOUT_FILENO], before) << "the standard output, as the command found it";
    EXPECT_EQ(held.size(), text.size()) << "the file grew";
}

TEST_F(Launcher, TheCommandsOwnStatusReachesTheCaller) {
    struct Case {
        std::string env;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"PROBE_EXIT=0", "exit 0"},
        {"PROBE_EXIT=1", "exit 1"},
        {"PROBE_EXIT=3", "exit 3"},
        {"PROBE_EXIT=126", "exit 126"},
        {"PROBE_EXIT=255", "exit 255"},
        {"PROBE_KILL=" + std::to_string(SIGTERM), "signal " + std::to_string(SIGTERM)},
        {"PROBE_KILL=" + std::to_string(SIGKILL), "signal " + std::to_string(SIGKILL)},
        {"PROBE_KILL=" + std::to_string(SIGSEGV), "signal " + std::to_string(SIGSEGV)},
        {"PROBE_KILL=" + std::to_string(SIGHUP), "signal " + std::to_string(SIGHUP)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        Start s = through({"probe"});
        s.env.push_back(c.env);
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), c.status);
        EXPECT_EQ(o.err, "");
    }
}

// This is the fault that the launcher exists to mend, shown first without
// it. A command exec'd by a caller that ignores SIGINT and SIGQUIT ignores
// them too.
TEST_F(Launcher, ControlWithoutTheLauncherTheIgnoredSignalsStayIgnored) {
    for (int sig : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        Start s;
        s.program = harness::probe();
        s.argv = {"probe"};
        s.env = env_;
        s.env.push_back("PROBE_KILL=" + std::to_string(sig));
        s.ignore = {SIGINT, SIGQUIT};
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 0");
        Report r = parse(o.out);
        EXPECT_EQ(r.actions, (std::map<int, std::string>{{SIGINT, "ignore"}, {SIGQUIT, "ignore"}}));
        EXPECT_TRUE(r.survived);
    }
}

TEST_F(Launcher, AnIgnoringCallersCommandDiesOfTheSignal) {
    for (int sig : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        Start s = through({"probe"});
        s.ignore = {SIGINT, SIGQUIT};
        s.env.push_back("PROBE_KILL=" + std::to_string(sig));
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "signal " + std::to_string(sig));
        EXPECT_FALSE(parse(o.out).survived);
    }
}

}  // namespace
