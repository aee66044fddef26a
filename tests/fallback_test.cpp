// These cases test the shell fallback of execvp. A file that is found but is
// in no executable format (a script without a "#!" line) is run by /bin/sh,
// as POSIX has execvp do. The execvp of glibc does that itself. In the musl
// build the fallback is compat/musl's, which is code of this project's own.
// The cases that test its own paths are skipped for the other C libraries.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "launcher_fixture.hpp"
#include "row_skips.hpp"

namespace {

using harness::describe;
using harness::Outcome;
using harness::parse;
using harness::Start;

// This is for a case about the musl build's own layer. It says why the case
// is skipped for the launcher under test, or gives "" where it runs.
// The glibc_reason says what the fallback of glibc does instead.
std::string skip_unless_musl(const std::string &glibc_reason) {
    const std::string libc = harness::launcher_libc();
    if (libc == "musl") {
        return "";
    }
    if (libc == "glibc") {
        return "glibc's own fallback " + glibc_reason + " (the man page says so under BUGS)";
    }
    return "the fallback of " + libc + "'s execvp is its own; this case tests the musl build's";
}

constexpr const char *kNoMountNamespace =
    "cannot bind files over others here (needs Linux mount namespaces, as root)";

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

    // The shell runs it with the environment as the launcher received it.
    dir_.write("bin/show-mark", "printf '%s' \"$RUN_TEST_MARK\"\n", 0755);
    Outcome o = harness::start(through({"show-mark"}));
    EXPECT_EQ(describe(o.status), "exit 0");
    EXPECT_EQ(o.out, "a b\tc");
}

// A script without a "#!" line is run by /bin/sh, whatever SHELL says. The
// control starts /bin/sh with the script directly. Through the launcher the
// script must say the same, under a SHELL that is another shell, a program
// that records that it ran, one that does not exist, or an empty one. The
// script tells bash from other shells by BASH_VERSION.
TEST_F(Launcher, AScriptWithoutAnInterpreterLineIsRunByBinShWhateverShellSays) {
    const std::string script =
        dir_.write("bin/which-shell",
                   std::string(kShowArgs) + "printf '[%s]' \"${BASH_VERSION-}\"\nexit 7\n", 0755);
    const std::string ran = dir_.path() + "/the-recorder-ran";
    const std::string recorder =
        dir_.write("recorder", "#!/bin/sh\necho \"$0\" >>" + ran + "\nexit 99\n", 0755);
    Start direct;
    direct.program = "/bin/sh";
    direct.argv = {"/bin/sh", script, "one", "two words"};
    direct.env = env_;
    direct.cwd = work_;
    const Outcome control = harness::start(direct);
    ASSERT_EQ(describe(control.status), "exit 7") << control.err;
    ASSERT_EQ(control.out.rfind(script + "|one|two words|[", 0), 0U) << control.out;

    std::vector<std::string> shells = {recorder, "/nonexistent/shell", ""};
    const std::string bash = harness::find_on_path("bash");
    if (!bash.empty()) {
        shells.push_back(bash);
    }
    for (const std::string &shell : shells) {
        SCOPED_TRACE("SHELL=" + shell);
        Start s = through({"which-shell", "one", "two words"});
        s.env.push_back("SHELL=" + shell);
        const Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 7") << o.err;
        EXPECT_EQ(o.out, control.out);
        EXPECT_EQ(o.err, "");
        EXPECT_NE(access(ran.c_str(), F_OK), 0) << "the program that SHELL names ran";
    }
}

// The shell's argument vector is one entry longer than the command's. A long
// vector still goes through whole.
TEST_F(Launcher, AScriptWithALongVectorIsRunByTheShell) {
#ifndef __linux__
    GTEST_SKIP() << "20,000 words fit Linux's argument limits; elsewhere they may not";
#endif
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

// With the probe bound over /bin/sh, the probe is the shell. It shows the
// whole vector and environment that the fallback hands the shell. Entry 0 is
// the shell's own path, not the command word, which could make it a login
// shell. Then come the file as found and the arguments.
TEST_F(Launcher, TheShellGetsItsPathTheFileTheArgumentsAndTheEnvironment) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> shell_argv;
    };
    const std::vector<Case> cases = {
        {{"script"}, {"/bin/sh", bin_ + "/script"}},
        {{"script", "one", "two words", "", "-x"},
         {"/bin/sh", bin_ + "/script", "one", "two words", "", "-x"}},
        {{"-script", "-i"}, {"/bin/sh", bin_ + "/-script", "-i"}},
        {{bin_ + "/script", "arg"}, {"/bin/sh", bin_ + "/script", "arg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Start s = through(c.words);
        s.mounts = {{"/bin/sh", harness::probe()}};
        Outcome o = harness::start(s);
        if (harness::cannot_set_up(o)) {
            GTEST_SKIP() << kNoMountNamespace;
        }
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        harness::Report r = parse(o.out);
        EXPECT_EQ(r.args, c.shell_argv);
        EXPECT_EQ(r.env, env_);
    }
}

// A path that begins with a dash or a plus is handed over as "./path". That
// way neither the shell nor the interpreter of a "#!" line takes it for
// options. (The kernel gives the interpreter the path as the file to run.)
// An empty entry of PATH names the working directory, and it makes the word
// "-c" the path "-c". Any other path is handed over as found.
TEST_F(Launcher, APathThatLooksLikeAnOptionReachesTheInterpreterAsAFile) {
    if (auto why = skip_unless_musl("hands the shell such a path as it stands"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string interpreter_line = "#!/bin/sh\n";
    for (const char *kind : {"plain", "interp"}) {
        const std::string prefix = kind == std::string("interp") ? interpreter_line : "";
        dir_.mkdir(std::string("work/") + kind);
        dir_.mkdir(std::string("work/") + kind + "/-d");
        dir_.mkdir(std::string("work/") + kind + "/+d");
        for (const char *name : {"-c", "+s", "#s", "\xc3\xa9t\xc3\xa9", "-d/s", "+d/s"}) {
            dir_.write(std::string("work/") + kind + "/" + name, prefix + kShowArgs, 0755);
        }
    }
    struct Case {
        const char *kind;  // with a "#!" line (interp) or without (plain)
        std::vector<std::string> words;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"plain", {"-c", "echo INJECTED"}, "./-c|echo INJECTED|"},
        {"interp", {"-c", "echo INJECTED"}, "./-c|echo INJECTED|"},
        {"plain", {"+s", "echo INJECTED"}, "./+s|echo INJECTED|"},
        {"interp", {"+s", "echo INJECTED"}, "./+s|echo INJECTED|"},
        {"plain", {"-d/s"}, "./-d/s|"},
        {"interp", {"+d/s", "x"}, "./+d/s|x|"},
        {"plain", {"#s", "-c"}, "#s|-c|"},
        {"interp", {"#s"}, "#s|"},
        {"plain", {"\xc3\xa9t\xc3\xa9"}, "\xc3\xa9t\xc3\xa9|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.words[0]);
        Start s = through(c.words);
        s.cwd = work_ + "/" + c.kind;
        s.env[0] = "PATH=:/usr/bin:/bin";
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

// A file under an option-like name that is in an executable format runs
// directly, as "./NAME", and no shell stands between. A program gets the word
// as typed. The interpreter of a "#!" line gets its own path, then "./NAME" as
// the file, then the words after the first. Each receives the environment as
// the launcher did.
TEST_F(Launcher, AProgramUnderAnOptionLikeNameRunsDirectly) {
    if (auto why = skip_unless_musl("hands such a path over as it stands"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::ifstream probe_file(harness::probe(), std::ios::binary);
    const std::string probe_bytes{std::istreambuf_iterator<char>(probe_file), {}};
    ASSERT_FALSE(probe_bytes.empty());
    const std::string dir = dir_.mkdir("work/exec");
    dir_.mkdir("work/exec/-d");
    dir_.write("work/exec/-p", probe_bytes, 0755);
    dir_.write("work/exec/-d/p", probe_bytes, 0755);
    // The interpreter is in the case's directory, so that the "#!" line stays
    // short.
    const std::string interpreter = dir_.link(harness::probe(), "work/exec/interpreter");
    dir_.write("work/exec/-i", "#!" + interpreter + "\n", 0755);
    dir_.write("work/exec/-d/i", "#!" + interpreter + "\n", 0755);
    struct Case {
        const char *name;
        std::string path;  // PATH
        std::vector<std::string> words;
        std::vector<std::string> args;  // as the program received them
    };
    const std::vector<Case> cases = {
        {"a program, through an empty entry of PATH",
         ":/usr/bin:/bin",
         {"-p", "x", "-y"},
         {"-p", "x", "-y"}},
        {"a program, by a path with a slash", "/usr/bin:/bin", {"-d/p", "x"}, {"-d/p", "x"}},
        {"a #! script, through an empty entry of PATH",
         ":/usr/bin:/bin",
         {"-i", "x", "-y"},
         {interpreter, "./-i", "x", "-y"}},
        {"a #! script, by a path with a slash",
         "/usr/bin:/bin",
         {"-d/i", "x"},
         {interpreter, "./-d/i", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s = through(c.words);
        s.cwd = dir;
        s.env[0] = "PATH=" + c.path;
        Outcome o = harness::start(s);
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        const harness::Report r = parse(o.out);
        EXPECT_EQ(r.args, c.args);
        std::vector<std::string> env = env_;
        env[0] = s.env[0];
        EXPECT_EQ(r.env, env);
        EXPECT_EQ(o.err, "");
    }
}

// Under an option-like name, a file that cannot be started for a reason other
// than its format (no execute permission, or no such file) is not handed to
// the shell. The search goes on along PATH, and without a later match the
// start fails. The search of glibc does the same, so the case runs in every
// build. The search passes over the empty entry's file as over any other.
TEST_F(Launcher, AnOptionLikeNameThatCannotStartNeverReachesTheShell) {
    if (harness::launcher_libc() == "cygwin") {
        GTEST_SKIP() << "Cygwin's search differs: before 3.4 a leading empty entry names /, and "
                        "on a noacl mount a file without execute permission is run";
    }
    const std::string later = dir_.mkdir("later");
    dir_.write("work/-n", kShowArgs, 0644);  // EACCES here, and found later
    dir_.write("work/-q", kShowArgs, 0644);  // EACCES here, and nowhere else
    dir_.link(harness::probe(), "later/-n");
    dir_.link(harness::probe(), "later/-m");  // ENOENT here, and found later
    struct Case {
        const char *name;
        std::string word;
        bool found_later;
    };
    const std::vector<Case> cases = {
        {"no execute permission, then found later", "-n", true},
        {"no such file, then found later", "-m", true},
        {"no execute permission, and nothing later", "-q", false},
        {"no such file, and nothing later", "-z", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s = through({c.word, "x"});
        s.env[0] = "PATH=:" + later;
        Outcome o = harness::start(s);
        if (c.found_later) {
            ASSERT_EQ(describe(o.status), "exit 0") << o.err;
            EXPECT_EQ(parse(o.out).args, (std::vector<std::string>{c.word, "x"}));
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_EQ(describe(o.status), "exit 127");
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, not_found(c.word));
        }
    }
}

// This case is for Linux. Its kernel accepts 128 KiB of arguments whatever
// the stack limit, so a vector can fill most of a small stack. The shell's
// vector, one entry longer, must still be made. The control starts /bin/sh
// itself with that vector under the same limit: where the shell cannot run
// so, the case shows nothing of the launcher, and it skips.
TEST_F(Launcher, AScriptWithAVectorThatFillsASmallStackIsRunByTheShell) {
    if (auto why = skip_unless_musl("copies the vector onto the stack"); !why.empty()) {
        GTEST_SKIP() << why;
    }
#ifndef __linux__
    GTEST_SKIP() << "the kernel's argument limits here are Linux's";
#endif
    std::vector<std::string> words = {"script"};
    words.resize(10001);
    Start s = through(words);
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    stack.rlim_cur = rlim_t{128} * 1024;
    s.limits[RLIMIT_STACK] = stack;
    Start shell = s;
    shell.program = "/bin/sh";
    shell.argv = {"/bin/sh", bin_ + "/script"};
    shell.argv.insert(shell.argv.end(), words.begin() + 1, words.end());
    const Outcome control = harness::start(shell);
    if (describe(control.status) != "exit 7") {
        GTEST_SKIP() << "/bin/sh itself, started with the shell's vector under a stack limit of "
                        "128 KiB, gave "
                     << describe(control.status) << " here, with pages of " << sysconf(_SC_PAGESIZE)
                     << " bytes";
    }
    Outcome o = harness::start(s);
    EXPECT_EQ(describe(o.status), "exit 7") << o.err;
    EXPECT_EQ(o.out, bin_ + "/script|" + std::string(10000, '|'));
}

// The shell's vector goes in pages of its own. When none can be had, the
// start fails as any other does, with the line and 127.
TEST_F(Launcher, WhenNoPagesCanBeHadForTheShellsVectorTheStartFails) {
    if (auto why = skip_unless_musl("builds the vector on the stack"); !why.empty()) {
        GTEST_SKIP() << why;
    }
#ifndef __linux__
    GTEST_SKIP() << "RLIMIT_DATA bounds private mappings on Linux";
#endif
    std::vector<std::string> words = {"script"};
    words.resize(20001, "word");
    Start s = through(words);
    // The limit leaves room for the launcher's own data, but not for 20,000
    // pointers.
    s.limits[RLIMIT_DATA] = {rlim_t{64} * 1024, rlim_t{64} * 1024};
    Outcome o = harness::start(s);
    EXPECT_EQ(describe(o.status), "exit 127");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, not_found("script"));
}

// The pages hold the shell's vector and then the file's path. The vector is
// the command's entries, the shell, the file and a null pointer: the
// command's count + 3 pointers. The path has "./" put before it, and its
// terminating NUL is the last byte. Each layout puts that last byte where a
// mapping that is sized or filled wrongly shows as a fault. One layout is a
// long path with a short vector, where a size that goes by the vector alone
// is too small. One puts the NUL on the first byte of a new page, where a
// byte too few would fault. One fills a whole number of pages, where a byte
// written past the end would fault. The counts and lengths follow from the
// page size and the size of a pointer.
TEST_F(Launcher, AShellVectorIsWholeWhereverThePagesEnd) {
    if (auto why = skip_unless_musl("builds the vector on the stack"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    const auto pointer = static_cast<long>(sizeof(char *));
    // This leaves room for the guard's "./" and the NUL. The execve call takes
    // a path of 4,095 bytes at the most, so the path as found has 4,093.
    constexpr long kLongest = 4093;
    struct Layout {
        const char *name;
        long end;     // pointers + 2 + length + 1: the mapping's size
        long length;  // of the path as found
        long count;   // of the command's words
    };
    auto with_pointers = [&](const char *name, long end, long pointers) {
        return Layout{name, end, end - pointers - 3, pointers / pointer - 3};
    };
    // This layout has a short path of at least two bytes, and pointers that
    // fill the rest.
    auto short_path = [&](const char *name, long end) {
        long length = (end - 3) % pointer;
        if (length < 2) {
            length += pointer;
        }
        return with_pointers(name, end, end - 3 - length);
    };
    // This is the fewest pointers that leave a path no longer than kLongest.
    // There are four at the least, for one word.
    const long fewest =
        std::max(4 * pointer, (page - 2 - kLongest + pointer - 1) / pointer * pointer);
    const std::vector<Layout> layouts = {
        with_pointers("a long path and a short vector, the NUL on a page's first byte", page + 1,
                      fewest),
        short_path("a short path and a long vector, the NUL on a page's first byte", page + 1),
        short_path("a mapping of a whole number of pages", page),
    };
    RowSkips skips;
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        ASSERT_GE(l.count, 1);
        ASSERT_GE(l.length, 2);
        ASSERT_LE(l.length, kLongest);
        ASSERT_EQ((l.count + 3) * pointer + 2 + l.length + 1, l.end);
        const auto length = static_cast<std::size_t>(l.length);
        std::string word;
        std::string path;  // PATH
        if (length > 255) {
            // The search of musl looks along PATH for no word this long. So
            // the word has a slash, with directories of at most 200 bytes:
            // "-d/aaa.../s".
            if (work_.size() + 1 + length >= 4096) {
                skips.skip(l.name, "the directory of the case, " + work_ +
                                       ", is too long for a path of " + std::to_string(length) +
                                       " bytes below it");
                continue;
            }
            word = "-d";
            dir_.mkdir("work/" + word);
            while (length - word.size() > 202) {
                word += "/" + std::string(200, 'a');
                dir_.mkdir("work/" + word);
            }
            word += "/" + std::string(length - word.size() - 1, 's');
            path = "/usr/bin:/bin";
        } else {
            word = "-" + std::string(length - 1, 'p');
            path = ":/usr/bin:/bin";
        }
        ASSERT_EQ(word.size(), length);
        dir_.write("work/" + word, kShowArgs, 0755);
        std::vector<std::string> words = {word};
        std::string expected = "./" + word + "|";
        for (long i = 1; i < l.count; ++i) {
            words.emplace_back("a");
            expected += "a|";
        }
        Start s = through(words);
        s.env[0] = "PATH=" + path;
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(o.out, expected);
    }
    if (skips.all(layouts.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

// This fixture is for Linux, and it needs a mount namespace, as root. A
// script whose shell cannot be started is never run. Then glibc and musl go
// on along PATH, as for a file that cannot be started, and a later match
// runs. When the shell is itself in no executable format, the search ends
// there. The execvp of Cygwin makes one start, of the first file that it
// finds along PATH, so there the search ends whenever that start fails.
// Cygwin has no mount namespaces, so its rows can only be compiled, never
// run. With a /bin/sh of no executable format, Cygwin's spawn takes /bin/sh
// as the interpreter again and again, and the launcher never returns. (The
// man page says so under BUGS.)
TEST_F(Launcher, WhenTheShellCannotStartTheScriptIsNotRun) {
    const std::string first = dir_.mkdir("first");
    const std::string second = dir_.mkdir("second");
    dir_.write("first/hello", "echo from the script\n", 0755);
    dir_.link(harness::probe(), "second/hello");
    const std::string no_format = dir_.write("no-format", "neither ELF nor #!\n", 0755);
    struct Expected {
        std::string status;
        std::string out_start;  // the start of what it wrote
        std::string err;
    };
    const Expected not_started = {"exit 127", "", not_found("hello")};
    struct Case {
        const char *name;
        std::string path;
        std::map<std::string, std::string> mounts;
        Expected expected;       // glibc and musl
        const Expected *cygwin;  // null where Cygwin would never return
    };
    const Expected from_script = {"exit 0", "from the script\n", ""};
    const Expected from_probe = {"exit 0", "pid ", ""};
    const std::vector<Case> cases = {
        {"the shell runs the script", first + ":" + second, {}, from_script, &from_script},
        {"no shell: the next directory",
         first + ":" + second,
         {{"/bin/sh", "/dev/null"}},
         from_probe,
         &not_started},
        {"no shell and no next directory",
         first,
         {{"/bin/sh", "/dev/null"}},
         not_started,
         &not_started},
        {"a shell of no executable format: the search ends",
         first + ":" + second,
         {{"/bin/sh", no_format}},
         not_started,
         nullptr},
    };
    const bool cygwin = harness::launcher_libc() == "cygwin";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (cygwin && c.cygwin == nullptr) {
            GTEST_SKIP() << "Cygwin's spawn would take a /bin/sh of no executable format as the "
                            "interpreter again and again, and the launcher would never return";
        }
        const Expected &e = cygwin ? *c.cygwin : c.expected;
        Start s = through({"hello"});
        s.env[0] = "PATH=" + harness::loadable_path(c.path);
        s.mounts = c.mounts;
        Outcome o = harness::start(s);
        if (harness::cannot_set_up(o)) {
            GTEST_SKIP() << kNoMountNamespace;
        }
        EXPECT_EQ(describe(o.status), e.status);
        EXPECT_EQ(o.out.substr(0, e.out_start.size()), e.out_start);
        EXPECT_EQ(o.err, e.err);
    }
}

}  // namespace
