// These are black-box tests of the launcher. Each case starts it as a real
// process, and looks through the probe at what the started command received.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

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

TEST_F(Launcher, WithoutACommandWordExitsOneInSilence) {
    for (const char *name : {"run", "any-name-at-all"}) {
        SCOPED_TRACE(name);
        Start s = through({});
        s.argv = {name};
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 1");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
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
// more. The list of glibc is /bin:/usr/bin, and the list of musl is
// /usr/local/bin:/bin:/usr/bin. Neither holds the working directory or an
// sbin directory. Cygwin 3.3.6 searches nothing then.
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

// Everything of the process but SIGINT and SIGQUIT reaches the command as the
// caller set it up. Each row is one attribute, as the caller had it and as
// the command found it.
TEST_F(Launcher, TheCommandTakesOverTheProcessAsItIs) {
    // The standard input and a kept descriptor are files of their own, at
    // offsets of their own. So another file at the same number would show.
    dir_.write("input", "0123456789", 0644);
    const Descriptor in_file(open((dir_.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor kept_file(
        open((dir_.path() + "/log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644));
    const int in = in_file.fd;
    const int kept = kept_file.fd;
    ASSERT_GE(in, 0);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(lseek(in, 4, SEEK_SET), 4);
    ASSERT_EQ(write(kept, "abc", 3), 3);

    // These are taken before the start. The command shares these open files
    // with us, so a change that it made to one would show on our side too.
    const std::string in_identity = identity(in);
    const std::string kept_identity = identity(kept);

    Start s = through({"probe"});
    s.stdin_fd = in;
    s.keep_fd = kept;
    s.umask = 0257;
    s.nice = 3;
    rlimit own_core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &own_core), 0);
#ifdef __CYGWIN__
    // Cygwin keeps RLIMIT_CORE alone. It refuses to set RLIMIT_CPU and
    // RLIMIT_FSIZE (EINVAL), and it reports RLIMIT_NOFILE as OPEN_MAX whatever
    // was set.
    s.limits = {{RLIMIT_CORE, {0, own_core.rlim_max}}};
#else
    s.limits = {{RLIMIT_NOFILE, {200, 400}},
                {RLIMIT_CPU, {3000, 3600}},
                {RLIMIT_FSIZE, {rlim_t{1} << 30, rlim_t{1} << 31}},
                {RLIMIT_CORE, {0, own_core.rlim_max}}};
#endif
    Outcome o = harness::start(s);
    ASSERT_EQ(describe(o.status), "exit 0") << o.err;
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
    const std::map<int, std::string> fds = {
        {STDIN_FILENO, in_identity},
        {STDOUT_FILENO, o.out_identity},
        {STDERR_FILENO, o.err_identity},
        {kept, kept_identity},
    };
    rows.push_back(
        {"open descriptors", ::testing::PrintToString(fds), ::testing::PrintToString(r.fds)});

#ifdef __linux__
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
        rows.push_back({std::string(attribute.name) + ": " + attribute.why, side(caller), side(r)});
    }
#endif

    for (const Row &row : rows) {
        EXPECT_EQ(row.command, row.caller) << row.attribute;
    }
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
