// Black-box tests of the launcher: each case starts it as a real process and
// looks at what the started command received, through the probe.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using harness::describe;
using harness::Outcome;
using harness::parse;
using harness::Report;
using harness::Start;

// A PATH of our own: bin/ holds the probe under two names, a file that may
// not be executed, a directory and a script with no "#!" line.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = dir_.mkdir("bin");
        work_ = dir_.mkdir("work");
        dir_.link(harness::probe(), "bin/probe");
        dir_.link(harness::probe(), "bin/-probe");
        dir_.write("bin/noexec", "#!/bin/sh\necho ran\n", 0644);
        dir_.mkdir("bin/adir");
        dir_.mkdir("bin/pathonly");
        dir_.link(harness::probe(), "bin/pathonly/probe");
        dir_.mkdir("work/sub");
        dir_.link(harness::probe(), "work/sub/probe");
        dir_.write("bin/script", "printf '%s|' \"$0\" \"$@\"\nexit 7\n", 0755);
        dir_.link("script", "bin/-script");
        // What a login shell would print, had one been started.
        dir_.write(".profile", "echo profile-read\n", 0644);
        env_ = {"PATH=" + bin_ + ":/usr/bin:/bin", "HOME=" + dir_.path(), "RUN_TEST_MARK=a b\tc",
                "LC_ALL=C"};
    }

    // The launcher, started with these words after its own name.
    Start through(const std::vector<std::string> &words) const {
        Start s = harness::through_launcher(words, env_);
        s.cwd = work_;
        return s;
    }

    harness::TempDir dir_;
    std::string bin_;
    std::string work_;
    std::vector<std::string> env_;
};

std::string not_found(const std::string &word) {
    return word + ": Command not found\n";
}

TEST_F(Launcher, WithoutACommandWordExitsOneInSilence) {
    const std::vector<std::vector<std::string>> cases = {
        {"run"},
        {"any-name-at-all"},
        {},  // an empty argument vector: argc of 0 (newer kernels make it 1)
    };
    for (const auto &argv : cases) {
        SCOPED_TRACE(argv.empty() ? "empty argv" : argv[0]);
        Start s = through({});
        s.argv = argv;
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 1");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Launcher, ACommandThatCannotStartGivesOneLineAndStatus127) {
    struct Case {
        const char *name;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"nothing of that name on PATH", {"no-such-command"}},
        {"arguments do not enter the message", {"no-such-command", "-x", "arg"}},
        {"a path that does not exist", {"/nonexistent/dir/command"}},
        {"no execute permission, found on PATH", {"noexec"}},
        {"no execute permission, named by path", {bin_ + "/noexec"}},
        {"a directory on PATH", {"adir"}},
        {"a directory named by path", {bin_ + "/adir"}},
        {"an empty word", {""}},
        {"a word with a slash is not looked up on PATH", {"pathonly/probe"}},
        {"format directives are printed as they stand", {"%s%n%x%%"}},
        {"bytes that are not UTF-8", {"\xff\xfe-\x80word"}},
        {"blanks and quotes", {"a 'b' \"c\""}},
        {"a leading dash", {"-no-such-option"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = harness::start(through(c.words));
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found(c.words[0]));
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
    const std::vector<std::string> words = {
        "probe",          // found on PATH
        "-probe",         // found on PATH, though it looks like an option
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

TEST_F(Launcher, TheCommandTakesOverTheProcessAsItIs) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Start s = through({"probe"});
    s.keep_fd = pipe_fds[1];
    Outcome o = harness::start(s);
    (void)close(pipe_fds[0]);
    (void)close(pipe_fds[1]);
    ASSERT_EQ(describe(o.status), "exit 0") << o.err;
    Report r = parse(o.out);
    EXPECT_EQ(r.pid, o.pid) << "the command runs in a process of its own";
    EXPECT_EQ(r.ppid, getpid());
    EXPECT_EQ(r.env, env_);
    EXPECT_EQ(r.cwd, work_);
    EXPECT_EQ(r.fds, (std::set<int>{0, 1, 2, pipe_fds[1]}));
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

// The fault the launcher exists to mend, shown first without it: a command
// exec'd by a caller that ignores SIGINT and SIGQUIT ignores them too.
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

TEST_F(Launcher, ResetsSigintAndSigquitAndNoOtherSignal) {
    Start s = through({"probe"});
    s.ignore = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGPIPE};
    Outcome o = harness::start(s);
    ASSERT_EQ(describe(o.status), "exit 0") << o.err;
    EXPECT_EQ(
        parse(o.out).actions,
        (std::map<int, std::string>{
            {SIGHUP, "ignore"}, {SIGTERM, "ignore"}, {SIGUSR1, "ignore"}, {SIGPIPE, "ignore"}}));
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

TEST_F(Launcher, TheBlockedSetPassesAsReceived) {
    const std::vector<std::vector<int>> cases = {
        {},
        {SIGUSR1},
        {SIGINT, SIGQUIT, SIGTERM, SIGUSR2},
    };
    for (const auto &block : cases) {
        SCOPED_TRACE(::testing::PrintToString(block));
        Start s = through({"probe"});
        s.block = block;
        Outcome o = harness::start(s);
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).blocked, std::set<int>(block.begin(), block.end()));
    }
}

// A file that is found but is no executable format is run by the shell, as
// POSIX has execvp do.
TEST_F(Launcher, AScriptWithoutAnInterpreterLineIsRunByTheShell) {
    struct Case {
        std::string word;
        std::string file;  // what the shell is given to run: $0
    };
    const std::vector<Case> cases = {
        {"script", bin_ + "/script"},  // found on PATH
        {bin_ + "/script", bin_ + "/script"},
        {"-script", bin_ + "/-script"},  // and not run as a login shell
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        Outcome o = harness::start(through({c.word, "one", "two words", ""}));
        EXPECT_EQ(describe(o.status), "exit 7");
        EXPECT_EQ(o.out, c.file + "|one|two words||");
        EXPECT_EQ(o.err, "");
    }

    // The shell's argument vector is one entry longer than the command's:
    // a long one goes through whole.
    std::vector<std::string> words = {"script"};
    std::string expected = bin_ + "/script|";
    for (int i = 0; i < 20000; ++i) {
        words.push_back(std::to_string(i));
        expected += words.back() + "|";
    }
    Outcome o = harness::start(through(words));
    EXPECT_EQ(describe(o.status), "exit 7");
    EXPECT_EQ(o.out, expected);
}

}  // namespace
