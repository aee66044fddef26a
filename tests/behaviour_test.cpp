// The launcher's behaviour as the man page gives it, each part as a table of
// cases with a control where one helps: the search along PATH, the
// environment whatever it holds, every failed start and its one line, no
// options, the signals in every combination, and sizes past any fixed
// limit that a launcher might have.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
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
using harness::Report;
using harness::Start;

// "" when the lists are equal, else where they first differ: short enough
// to read when they hold thousands of entries, or entries of 100 KiB.
std::string first_difference(const std::vector<std::string> &want,
                             const std::vector<std::string> &got) {
    auto shown = [](const std::string &entry) {
        if (entry.size() <= 80) {
            return "\"" + entry + "\"";
        }
        return "\"" + entry.substr(0, 80) + "\"... (" + std::to_string(entry.size()) + " bytes)";
    };
    const std::size_t common = std::min(want.size(), got.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (want[i] != got[i]) {
            return "entry " + std::to_string(i) + ": " + shown(want[i]) + " expected, " +
                   shown(got[i]) + " found";
        }
    }
    if (want.size() != got.size()) {
        return std::to_string(want.size()) + " entries expected, " + std::to_string(got.size()) +
               " found";
    }
    return "";
}

// A path below base of at least `length` bytes, of names of 200 bytes,
// each below NAME_MAX: base/dddd.../dddd...
std::string long_path(const std::string &base, std::size_t length, char letter) {
    std::string path = base;
    while (path.size() < length) {
        path += "/" + std::string(std::min<std::size_t>(200, length - path.size()), letter);
    }
    return path;
}

// The same, made as directories below the case's own (TempDir::mkdir
// takes a name relative to it); returns the deepest's path.
std::string long_directory(const harness::TempDir &dir, const std::string &name,
                           std::size_t length) {
    std::string path = long_path(dir.path() + "/" + name, length, 'd');
    const std::size_t below = dir.path().size() + 1;
    for (std::size_t slash = path.find('/', below); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        dir.mkdir(path.substr(below, slash - below));
    }
    dir.mkdir(path.substr(below));
    return path;
}

// The probe ran, with the words as its vector and the environment as the
// launcher was given it.
void expect_the_probe(const Start &s, const Outcome &o, const std::vector<std::string> &words) {
    ASSERT_EQ(describe(o.status), "exit 0") << o.err.substr(0, 400);
    const Report r = parse(o.out);
    EXPECT_EQ(first_difference(words, r.args), "") << "in the vector";
    EXPECT_EQ(first_difference(s.env, r.env), "") << "in the environment";
    EXPECT_EQ(o.err, "");
}

// Where the search should end: at the probe, which then runs with the words
// as its vector; at the decoy, a file that the search must not reach
// first, which shows its own path; or at nothing, which gives the line.
enum class Found { kProbe, kDecoy, kNothing };

// A script's interpreter is given the path that the search formed, as it
// stands: the entry, a slash and the word, or the word itself when it holds
// a slash. Nothing in it is cleaned up or made absolute.
TEST_F(Launcher, AScriptsInterpreterGetsThePathAsTheSearchFormedIt) {
    if (harness::launcher_libc() == "cygwin") {
        GTEST_SKIP() << "Cygwin's search forms paths of its own, with .exe and .com";
    }
    const std::string scripts = dir_.mkdir("work/scripts");
    dir_.write("work/scripts/show", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"\n", 0755);
    struct Case {
        const char *name;
        std::string path;
        std::string word;
        std::string zero;  // what the script finds as $0
    };
    const std::vector<Case> cases = {
        {"an entry that ends with a slash", scripts + "/", "show", scripts + "//show"},
        {"a relative entry", "scripts", "show", "scripts/show"},
        {"a relative entry that begins with ./", "./scripts", "show", "./scripts/show"},
        {"a word with doubled slashes", bin_, ".//scripts//show", ".//scripts//show"},
        {"an absolute word", bin_, scripts + "/show", scripts + "/show"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s = through({c.word, "arg"});
        s.env[0] = "PATH=" + c.path;
        const Outcome o = harness::start(s);
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(o.out, c.zero + "|arg|");
        EXPECT_EQ(o.err, "");
    }
}

// Each row sets PATH and the working directory, and names the file that
// the C library's search finds. An empty entry names the working directory
// in glibc, musl and Cygwin since 3.4; before 3.4, Cygwin's names / (but
// the last, which names nothing), and an empty PATH names nothing. The
// control: where no entry names the working directory, the command there
// is not found, and the decoy after it is.
TEST_F(Launcher, EachEntryOfPathIsSearchedAsPosixGivesIt) {
    const std::string name = "run-test-cmd";
    const std::string here = dir_.mkdir("here");    // a working directory that holds the command
    const std::string above = dir_.mkdir("above");  // one whose sub/ holds it
    dir_.mkdir("above/sub");
    const std::string elsewhere = dir_.mkdir("elsewhere");  // one that does not
    const std::string found = dir_.mkdir("found");
    const std::string decoy = dir_.mkdir("decoy");
    const std::string empty = dir_.mkdir("empty");
    const std::string file = dir_.write("a-file", "", 0644);
    const std::string nothing = dir_.path() + "/nothing-here";
    for (const char *at : {"here/", "above/sub/", "found/"}) {
        dir_.link(harness::probe(), at + name);
    }
    // The probe is the decoy's interpreter, and gets the decoy's path as its
    // first argument.
    const std::string interpreter = dir_.link(harness::probe(), "interpreter");
    const std::string decoy_file = dir_.write("decoy/" + name, "#!" + interpreter + "\n", 0755);

    struct Case {
        const char *name;
        std::string path;
        std::string cwd;
        Found found;                // glibc, musl and Cygwin since 3.4
        Found found_by_cygwin_3_3;  // Cygwin before 3.4
    };
    const std::vector<Case> cases = {
        {"the control: no entry names the working directory", empty + ":" + decoy, here,
         Found::kDecoy, Found::kDecoy},
        {"an empty entry first", ":" + decoy, here, Found::kProbe, Found::kDecoy},
        {"an empty entry in the middle", empty + "::" + decoy, here, Found::kProbe, Found::kDecoy},
        {"PATH set but empty", "", here, Found::kProbe, Found::kNothing},
        {"the entry .", ".:" + decoy, here, Found::kProbe, Found::kProbe},
        {"a relative entry, from the working directory", "sub:" + decoy, above, Found::kProbe,
         Found::kProbe},
        {"an entry that is a file", file + ":" + found + ":" + decoy, elsewhere, Found::kProbe,
         Found::kProbe},
        {"an entry that names nothing", nothing + ":" + found + ":" + decoy, elsewhere,
         Found::kProbe, Found::kProbe},
        {"nothing on PATH", empty + ":" + nothing, elsewhere, Found::kNothing, Found::kNothing},
        // Last, as Cygwin cannot have it (below).
        {"an empty entry last", empty + ":", here, Found::kProbe, Found::kNothing},
    };
    const bool cygwin = harness::launcher_libc() == "cygwin";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": PATH=" + c.path);
        const bool trailing = !c.path.empty() && c.path.back() == ':';
        if (cygwin && trailing) {
            GTEST_SKIP() << "the launcher in the build tree finds cygwin1.dll through /usr/bin "
                            "on PATH, which would follow the trailing empty entry and make it "
                            "an inner one";
        }
        // An empty PATH passes the caller's own on to Windows, which finds
        // cygwin1.dll through it (the man page says so).
        Start s = through({name, "arg"});
        s.cwd = c.cwd;
        s.env[0] = "PATH=" + (c.path.empty() ? c.path : harness::loadable_path(c.path));
        const Outcome o = harness::start(s);
        const Found expected =
            cygwin && !harness::cygwin_3_4_or_later() ? c.found_by_cygwin_3_3 : c.found;
        if (expected == Found::kNothing) {
            EXPECT_EQ(describe(o.status), "exit 127");
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, not_found(name));
            continue;
        }
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        // The command gets PATH as the caller gave it, whatever its entries.
        EXPECT_EQ(first_difference(s.env, parse(o.out).env), "") << "in the environment";
        const std::vector<std::string> args = parse(o.out).args;
        if (expected == Found::kProbe) {
            EXPECT_EQ(args, (std::vector<std::string>{name, "arg"}));
        } else {
            ASSERT_FALSE(args.empty());
            EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
                      (std::vector<std::string>{decoy_file, "arg"}));
        }
        EXPECT_EQ(o.err, "");
    }
}

// Whatever the entries, the command gets them all, in order, and nothing
// else. The control starts the probe directly with the same environment:
// on Linux, whose exec passes it as it is, it must see exactly what it was
// given; elsewhere (Cygwin adds SYSTEMROOT and WINDIR to an environment
// without them) what it sees is what the command must see too.
TEST_F(Launcher, TheEnvironmentReachesTheCommandWholeAndInOrder) {
    const std::string no_libraries = dir_.mkdir("no-libraries");
    auto with = [this](std::vector<std::string> more) {
        std::vector<std::string> env = env_;
        env.insert(env.end(), more.begin(), more.end());
        return env;
    };
    struct Case {
        const char *name;
        std::vector<std::string> env;
        std::string word;
    };
    const std::vector<Case> cases = {
        // The dynamic loader reads these, and a static launcher ignores
        // them; at these values they change nothing, and the command gets
        // them as they are.
        {"the loader's variables, at harmless values",
         with({"LD_PRELOAD=", "LD_LIBRARY_PATH=" + no_libraries, "LD_BIND_NOW=1",
               "LD_AUDIT=", "GLIBC_TUNABLES="}),
         "probe"},
        {"the loader's variables first",
         {"LD_LIBRARY_PATH=" + no_libraries, "LD_PRELOAD=", env_[0], env_[1]},
         "probe"},
        {"a name given twice",
         with({"RUN_TEST_TWICE=first", "RUN_TEST_BETWEEN=x", "RUN_TEST_TWICE=second"}), "probe"},
        // The search takes the first, as getenv does.
        {"PATH given twice", with({"PATH=/nonexistent"}), "probe"},
        {"an entry without =", with({"RUN_TEST_NO_EQUALS"}), "probe"},
        {"an empty entry, and one that begins with =", with({"", "=value"}), "probe"},
        // A shell's exported function, and a PWD that names a directory
        // other than the working one, which the command must not be moved to.
        {"a shell's function, and a PWD that is not the working directory",
         with({"BASH_FUNC_run_test%%=() {  echo hi\n}", "PWD=" + dir_.path()}), "probe"},
        // A shell sets or raises these for what it starts, and a launcher
        // must leave them as the caller gave them.
        {"the variables that a shell keeps",
         with({"SHLVL=3", "OLDPWD=" + dir_.path(), "_=/usr/bin/env", "PWD=" + work_, "PPID=1",
               "SHELL=/bin/sh", "IFS= \t\n", "PS1=$ "}),
         "probe"},
        {"no environment at all", {}, harness::probe()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start direct;
        direct.program = harness::probe();
        direct.argv = {c.word};
        direct.env = c.env;
        direct.cwd = work_;
        const Outcome control = harness::start(direct);
        ASSERT_EQ(describe(control.status), "exit 0") << control.err;
        const std::vector<std::string> seen = parse(control.out).env;
#ifdef __linux__
        ASSERT_EQ(seen, c.env) << "the probe itself, started directly";
#endif
        Start s = through({c.word});
        s.env = c.env;
        const Outcome o = harness::start(s);
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).env, seen);
        EXPECT_EQ(parse(o.out).cwd, work_) << "the working directory";
        EXPECT_EQ(o.err, "");
    }
}

// Whatever makes the start fail, the caller gets the one line, with the
// word whole and as it stands, and 127. The words after the first never
// enter the line. Cygwin runs a program named with a trailing slash, as
// "prog/", since its search looks only at whether the file exists. A "#!"
// script named so reaches /bin/sh, which cannot open "scr/" and fails with
// 2, and no line (seen on Cygwin 3.3.6 and 3.6.10).
TEST_F(Launcher, EveryFailedStartGivesTheWholeLineAnd127) {
    // This is what "~/probe" would name if a tilde were expanded. HOME is the
    // case's directory.
    dir_.link(harness::probe(), "probe");
    dir_.link("/nonexistent/target", "bin/dangling");
    const std::string dir_interpreter = dir_.write("bin/dir-interpreter", "#!/\n", 0755);
    dir_.write("bin/hashbang", "#!/bin/sh\necho the script ran\n", 0755);
    enum class OnCygwin { kFails, kRunsTheProbe, kTheShellFailsWith2 };
    struct Row {
        const char *name;
        std::vector<std::string> words;
        OnCygwin cygwin = OnCygwin::kFails;
        // When not empty, the standard error is a file that already holds
        // this text, open for writing at its end but not in append mode.
        // The line must follow the text.
        std::string earlier = {};
    };
    std::vector<Row> rows = {
        {"nothing of that name on PATH", {"no-such-command"}},
        {"the arguments do not enter the line", {"no-such-command", "-x", "arg"}},
        {"a path that does not exist", {"/nonexistent/dir/command", "arg"}},
        {"no execute permission, found on PATH", {"noexec", "arg"}},
        {"no execute permission, named by path", {bin_ + "/noexec", "arg"}},
        {"a directory on PATH", {"adir", "arg"}},
        {"a directory named by path", {bin_ + "/adir", "arg"}},
        {"an empty word", {"", "arg"}},
        {"a word with a slash is not looked up on PATH", {"pathonly/probe", "arg"}},
        {"nor is one that begins with ./", {"./probe", "arg"}},
        {"a tilde is not expanded", {"~/probe", "arg"}},
#ifndef __CYGWIN__
        {"a suffix is not dropped", {"probe.exe", "arg"}},
#endif
        {"format directives are printed as they stand", {"%s%n%x%%", "arg"}},
        {"bytes that are not UTF-8", {"\xff\xfe-\x80word", "arg"}},
        {"blanks and quotes", {"a 'b' \"c\"", "arg"}},
        {"a leading dash", {"-no-such-option", "arg"}},
        // glibc and musl refuse to search for a word past NAME_MAX.
        {"a word past NAME_MAX", {std::string(300, 'n'), "arg"}},
        {"a word past PATH_MAX", {std::string(5000, 'n'), "arg"}},
        {"a path past PATH_MAX", {long_path(dir_.path(), 5000, 'p') + "/probe", "arg"}},
        {"a name past NAME_MAX in a path", {dir_.path() + "/" + std::string(300, 'c'), "arg"}},
        {"a link to nothing, on PATH", {"dangling", "arg"}},
        {"a link to nothing, by its path", {bin_ + "/dangling", "arg"}},
        {"a path through a file", {bin_ + "/noexec/probe", "arg"}},
        {"a program, as if a directory", {bin_ + "/probe/", "arg"}, OnCygwin::kRunsTheProbe},
        {"a #! script, as if a directory",
         {bin_ + "/hashbang/", "arg"},
         OnCygwin::kTheShellFailsWith2},
        {"a #! line that names a directory", {dir_interpreter, "arg"}},
        {"the line follows what the standard error's file holds",
         {"no-such-command", "arg"},
         OnCygwin::kFails,
         "an earlier error line\n"},
#ifndef __CYGWIN__
        // Cygwin's file names are as a rule blind to case.
        {"a word in another case than the file's name", {"PROBE", "-d", "/"}},
#endif
    };
#ifdef __linux__
    // Past 64 KiB, which fits Linux's limit for one word (128 KiB).
    rows.push_back({"a word past 64 KiB", {std::string(100000, 'n'), "arg"}});
#endif
    const bool cygwin = harness::launcher_libc() == "cygwin";
    for (const Row &row : rows) {
        const std::string &word = row.words[0];
        SCOPED_TRACE(std::string(row.name) + ": " + word.substr(0, 80) + "... (" +
                     std::to_string(word.size()) + " bytes)");
        Start s = through(row.words);
        const std::string log = dir_.path() + "/log";
        const Descriptor log_file(
            row.earlier.empty()
                ? -1
                : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!row.earlier.empty()) {
            ASSERT_GE(log_file.fd, 0);
            ASSERT_EQ(write(log_file.fd, row.earlier.data(), row.earlier.size()),
                      static_cast<ssize_t>(row.earlier.size()));
            s.stderr_fd = log_file.fd;
        }
        Outcome o = harness::start(s);
        if (!row.earlier.empty()) {
            std::string held;
            if (std::FILE *f = std::fopen(log.c_str(), "r")) {
                char buf[4096];
                held.assign(buf, std::fread(buf, 1, sizeof buf, f));
                (void)std::fclose(f);
            }
            EXPECT_EQ(held, row.earlier + not_found(word)) << "the file's whole text";
            o.err = held.substr(std::min(held.size(), row.earlier.size()));
        }
        const OnCygwin expected = cygwin ? row.cygwin : OnCygwin::kFails;
        if (expected == OnCygwin::kRunsTheProbe) {
            EXPECT_EQ(describe(o.status), "exit 0") << o.err;
            EXPECT_EQ(o.out.rfind("pid ", 0), 0U) << "the probe did not run:\n" << o.out;
            EXPECT_EQ(o.err, "");
            continue;
        }
        if (expected == OnCygwin::kTheShellFailsWith2) {
            EXPECT_EQ(describe(o.status), "exit 2") << o.err;
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err.find(": Command not found"), std::string::npos) << o.err;
            continue;
        }
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.size(), not_found(word).size());
        EXPECT_TRUE(o.err == not_found(word)) << o.err.substr(0, 200);
    }
}

// A terminal for a standard error: a pseudo-terminal whose side for the
// process writes bytes as they are (OPOST off, so no "\r" before "\n").
// Both sides are closed when the case ends. Either is -1 where none can be
// had, and why says why.
struct Terminal {
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            why = std::string("no pseudo-terminal: ") + strerror(errno);
            return;
        }
        const char *name = ptsname(master);
        side = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
        termios modes{};
        if (side < 0 || tcgetattr(side, &modes) != 0) {
            why = std::string("the pseudo-terminal cannot be opened: ") + strerror(errno);
            return;
        }
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        if (tcsetattr(side, TCSANOW, &modes) != 0 ||
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
            why = std::string("the pseudo-terminal cannot be set up: ") + strerror(errno);
        }
    }
    ~Terminal() {
        for (int fd : {master, side}) {
            if (fd >= 0) {
                (void)close(fd);
            }
        }
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // What the process wrote. It waits up to a second for each piece until
    // the expected length has come, and then 50 ms for any more. The second
    // is lengthened as each start's limit is, by the machine's slowness and
    // by RUN_TEST_TIMEOUT_SCALE.
    std::string written(std::size_t expected) const {
        std::string got;
        pollfd p = {master, POLLIN, 0};
        const int wait_ms =
            static_cast<int>(1000 * harness::machine_slowness() * harness::timeout_scale());
        while (poll(&p, 1, got.size() >= expected ? 50 : wait_ms) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    int master = -1;
    int side = -1;
    std::string why;
};

// The line is the word's bytes, then ": Command not found\n", whoever the
// caller is. A language set by LANG, LC_ALL or LC_MESSAGES does not
// translate it, nor does a locale of UTF-8 touch bytes that are not UTF-8. A
// terminal that asks for colour (TERM, COLORTERM, and with NO_COLOR unset or
// set, or colour forced) gets no escape sequences, on a pipe or on a
// terminal. Each caller is a row, with the failed starts of several kinds
// (no such file, no permission, a directory, a name too long), whose
// messages in the C library differ. The control is the C locale and no
// terminal. A row of a locale that is not installed, or in whose language
// the C library has no messages, skips with the reason.
TEST_F(Launcher, TheLineIsTheSameBytesUnderAnyCaller) {
    const std::string german = "de_DE.UTF-8";
    const std::vector<std::string> words = {
        "no-such-command",     "noexec", "adir", "\xff\xfe-\x80word", "caf\xc3\xa9-\xe2\x82",
        std::string(300, 'n'),
    };
    struct Caller {
        const char *name;
        std::vector<std::string> env;  // in place of the fixture's LC_ALL=C
        std::string locale;            // a locale that the row needs, or ""
        bool terminal;                 // whether standard error is a terminal
    };
    const std::vector<Caller> callers = {
        {"the control: the C locale", {"LC_ALL=C"}, "", false},
        {"LANG for German", {"LANG=" + german}, german, false},
        {"LC_ALL for German", {"LANG=C", "LC_ALL=" + german}, german, false},
        {"LC_MESSAGES for German", {"LANG=C", "LC_MESSAGES=" + german}, german, false},
        {"LANGUAGE and LANG for German", {"LANG=" + german, "LANGUAGE=de"}, german, false},
        {"a locale of UTF-8", {"LC_ALL=C.UTF-8"}, "C.UTF-8", false},
        {"TERM for colour", {"LC_ALL=C", "TERM=xterm-256color"}, "", false},
        {"TERM and COLORTERM for colour",
         {"LC_ALL=C", "TERM=xterm-256color", "COLORTERM=truecolor"},
         "",
         false},
        {"colour, with NO_COLOR set",
         {"LC_ALL=C", "TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR=1"},
         "",
         false},
        {"colour forced",
         {"LC_ALL=C", "TERM=xterm-256color", "CLICOLOR_FORCE=1", "FORCE_COLOR=1"},
         "",
         false},
        {"a terminal that asks for colour",
         {"LC_ALL=C", "TERM=xterm-256color", "COLORTERM=truecolor"},
         "",
         true},
        {"a terminal, in German", {"LANG=" + german, "TERM=xterm-256color"}, german, true},
    };
    std::vector<std::string> base;
    std::copy_if(env_.begin(), env_.end(), std::back_inserter(base),
                 [](const std::string &e) { return e.rfind("LC_ALL=", 0) != 0; });
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c_locale, nullptr);
    const std::string c_message = strerror_l(ENOENT, c_locale);
    freelocale(c_locale);
    RowSkips skips;
    for (const Caller &caller : callers) {
        SCOPED_TRACE(caller.name);
        if (!caller.locale.empty()) {
            const locale_t loc = newlocale(LC_ALL_MASK, caller.locale.c_str(), nullptr);
            if (loc == nullptr) {
                skips.skip(caller.name, "the locale " + caller.locale +
                                            " is not installed (Debian: locales-all)");
                continue;
            }
            const bool translated = c_message != strerror_l(ENOENT, loc);
            freelocale(loc);
            if (!translated && caller.locale == german) {
                skips.skip(caller.name,
                           "the C library has no messages in German (Debian: libc-l10n)");
                continue;
            }
        }
        const Terminal terminal;
        if (caller.terminal && !terminal.why.empty()) {
            skips.skip(caller.name, terminal.why);
            continue;
        }
        std::vector<std::string> env = base;
        env.insert(env.end(), caller.env.begin(), caller.env.end());
        for (const std::string &word : words) {
            SCOPED_TRACE(::testing::PrintToString(word.substr(0, 40)));
            Start s = through({word, "arg"});
            s.env = env;
            if (caller.terminal) {
                s.stderr_fd = terminal.side;
            }
            const Outcome o = harness::start(s);
            EXPECT_EQ(describe(o.status), "exit 127");
            EXPECT_EQ(o.out, "");
            const std::string line =
                caller.terminal ? terminal.written(not_found(word).size()) : o.err;
            EXPECT_EQ(::testing::PrintToString(line), ::testing::PrintToString(not_found(word)));
        }
    }
    if (skips.all(callers.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

// A pair of connected datagram sockets, closed when the case ends.
struct DatagramPair {
    DatagramPair() {
        if (socketpair(AF_UNIX, SOCK_DGRAM, 0, fds) != 0) {
            fds[0] = fds[1] = -1;
        }
    }
    ~DatagramPair() {
        for (int fd : fds) {
            if (fd >= 0) {
                (void)close(fd);
            }
        }
    }
    DatagramPair(const DatagramPair &) = delete;
    DatagramPair &operator=(const DatagramPair &) = delete;
    int fds[2] = {-1, -1};
};

// Every record waiting on a socket that does not block, one string each.
std::vector<std::string> records(int fd) {
    std::vector<std::string> all;
    std::vector<char> buf(std::size_t{1} << 18);
    ssize_t got = 0;
    while ((got = recv(fd, buf.data(), buf.size(), 0)) >= 0) {
        all.emplace_back(buf.data(), static_cast<std::size_t>(got));
    }
    return all;
}

// The line goes out in one write, whatever the word's length, so that the
// lines of failures at the same time never mix. Standard error is a
// datagram socket here, where each write is one record: the line must be
// the one record there. The control is a started program (one_write.cpp)
// that writes the line to the same socket in one write, as the launcher
// does. It shows that a process started with the socket as its standard
// error can write a record of that size whole. Where it cannot, the row
// skips. (Under Wine, an AF_UNIX socket inherited across fork and exec
// cannot be written at all: ENOTSOCK.) The lengths pass the buffers of the C
// libraries' stdio (80 bytes in musl, 8 KiB in glibc).
TEST_F(Launcher, TheLineOfAFailedStartIsOneWrite) {
    const std::string stem = "no-such-command";
    std::vector<std::size_t> lengths = {stem.size(), 70, 8200};
#ifdef __linux__
    lengths.push_back(100000);  // fits Linux's limit for one word
#endif
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string word = stem + std::string(length - stem.size(), 'w');
        const std::string line = not_found(word);
        const DatagramPair pair;
        ASSERT_GE(pair.fds[0], 0) << strerror(errno);
        const int room = 1 << 18;
        (void)setsockopt(pair.fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        (void)setsockopt(pair.fds[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        ASSERT_EQ(fcntl(pair.fds[0], F_SETFL, O_NONBLOCK), 0);
        Start control;
        control.program = RUN_TEST_ONE_WRITE;
        control.argv = {"one_write", line};
        control.env = env_;
        control.stderr_fd = pair.fds[1];
        control.ignore = {SIGPIPE};  // as the launcher does before its line
        const Outcome written = harness::start(control);
        if (describe(written.status) == "exit 1") {
            GTEST_SKIP() << "a process started with a datagram socket as its standard error "
                            "cannot write a record of "
                         << line.size() << " bytes to it here: " << written.out;
        }
        ASSERT_EQ(describe(written.status), "exit 0")
            << written.out << harness::exec_failure(control, written);
        ASSERT_EQ(records(pair.fds[0]), std::vector<std::string>{line}) << "the control";

        Start s = through({word});
        s.stderr_fd = pair.fds[1];
        const Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        const std::vector<std::string> got = records(pair.fds[0]);
        EXPECT_EQ(got.size(), 1U) << "the line came in " << got.size() << " writes";
        EXPECT_TRUE(!got.empty() && got[0] == line) << "the first write was not the line";
    }
}

// The command's exec can fail where the launcher's own exec succeeded: Linux
// counts the file's path with the vector and the environment, and the path
// that the search finds can be thousands of bytes longer than the
// launcher's own (whose vector is longer by "run" alone). The case finds
// the smallest environment with which a command under a long directory
// cannot be exec'd (E2BIG), then starts the launcher with it: the launcher
// starts, and its exec of the command fails. The controls: the same word,
// vector and environment, but for the directory, run the command; and a
// byte less runs it from the long directory too.
TEST_F(Launcher, ACommandTooBigToExecGivesTheLineAnd127) {
#ifndef __linux__
    GTEST_SKIP() << "the sizes are found by Linux's accounting of an exec's path, vector and "
                    "environment";
#endif
    const std::string name = "big-cmd";
    const std::string deep = long_directory(dir_, "deep", 3000);
    dir_.link(harness::probe(), deep.substr(dir_.path().size() + 1) + "/" + name);
    const std::string near = dir_.mkdir("near");
    dir_.link(harness::probe(), "near/" + name);
    const std::string deep_path = "PATH=" + deep;
    // As long as deep_path: the near directory, then one that names nothing.
    std::string near_path = "PATH=" + near + ":/";
    near_path.resize(deep_path.size(), 'n');
    ASSERT_LT(harness::launcher().size() + 100, deep.size());

    // The stack limit bounds an exec's vector and environment (a quarter of
    // it, 128 KiB at the least): a smaller one makes the search quicker.
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    stack.rlim_cur = std::min(stack.rlim_max, rlim_t{1} << 20);
    // PATH, the fixture's others, and `size` bytes in 32 entries.
    auto environment = [this](const std::string &path, std::size_t size) {
        std::vector<std::string> env = env_;
        env[0] = path;
        for (std::size_t i = 0; i < 32; ++i) {
            env.push_back("RUN_TEST_PAD=" + std::string(size / 32 + (i < size % 32 ? 1 : 0), 'p'));
        }
        return env;
    };
    auto with_limit = [&stack](Start s) {
        s.limits[RLIMIT_STACK] = stack;
        return s;
    };
    auto exec_fits = [&](std::size_t size) {
        Start direct;
        direct.program = deep + "/" + name;
        direct.argv = {name, "arg"};
        direct.env = environment(deep_path, size);
        const Outcome o = harness::start(with_limit(direct));
        EXPECT_TRUE(describe(o.status) == "exit 0" ||
                    describe(o.status) == "exit " + std::to_string(harness::kCannotExec))
            << describe(o.status);
        return describe(o.status) == "exit 0";
    };
    std::size_t fits = 0;
    std::size_t too_big = std::size_t{1} << 16;
    ASSERT_TRUE(exec_fits(fits));
    while (exec_fits(too_big)) {
        fits = too_big;
        too_big *= 2;
        ASSERT_LE(too_big, std::size_t{1} << 24) << "no exec was refused";
    }
    while (too_big - fits > 1) {
        const std::size_t middle = fits + (too_big - fits) / 2;
        if (exec_fits(middle)) {
            fits = middle;
        } else {
            too_big = middle;
        }
    }

    const std::vector<std::string> words = {name, "arg"};
    Start s = with_limit(through(words));
    s.env = environment(deep_path, too_big);
    Outcome o = harness::start(s);
    EXPECT_EQ(describe(o.status), "exit 127")
        << "(" << harness::kCannotExec << ": the launcher itself could not be exec'd)";
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, not_found(name));

    s.env = environment(near_path, too_big);
    o = harness::start(s);
    expect_the_probe(s, o, words);

    s.env = environment(deep_path, fits);
    o = harness::start(s);
    expect_the_probe(s, o, words);
}

// A shell's own word that is no program, such as exit or cd, is a command
// word like any other: nothing of that name is on PATH, so the start fails
// with the line and 127, and no shell runs it. The control shows that a
// shell given the same words ends with 0 and says nothing, which a launcher
// that handed them to a shell would give. A row skips where a program of
// that name is on the case's PATH.
TEST_F(Launcher, AShellWordThatIsNoProgramGivesTheLineAnd127) {
    const std::vector<std::vector<std::string>> rows = {
        {"exit", "0"}, {"cd", "/"}, {"set"}, {"export", "RUN_TEST_X=1"}, {".", "/dev/null"},
    };
    RowSkips skips;
    for (const auto &words : rows) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const std::vector<std::string> dirs = {bin_, "/usr/bin", "/bin"};
        const bool a_program = std::any_of(dirs.begin(), dirs.end(), [&](const std::string &d) {
            struct stat st {};
            const std::string file = d + "/" + words[0];
            return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                   access(file.c_str(), X_OK) == 0;
        });
        if (a_program) {
            skips.skip(words[0], "a program of that name is on PATH here");
            continue;
        }
        std::string script;
        for (const std::string &word : words) {
            script += (script.empty() ? "" : " ") + word;
        }
        Start shell;
        shell.program = "/bin/sh";
        shell.argv = {"sh", "-c", script};
        shell.env = env_;
        shell.cwd = work_;
        const Outcome control = harness::start(shell);
        ASSERT_EQ(describe(control.status), "exit 0") << "the control, sh -c '" << script << "'";
        ASSERT_EQ(control.err, "") << "the control";

        const Outcome o = harness::start(through(words));
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found(words[0]));
    }
    if (skips.all(rows.size())) {
        GTEST_SKIP() << skips.reasons();
    }
}

// A file whose name ends in .sh is run as any other file is: by the
// interpreter of its own "#!" line, or by /bin/sh when it has none. When it
// may not be executed, the start fails with the line and 127. Nothing runs
// it by its name.
TEST_F(Launcher, AFileNamedDotShIsRunAsAnyOtherFile) {
    const std::string interpreter = dir_.link(harness::probe(), "interpreter");
    dir_.write("bin/with-line.sh", "#!" + interpreter + "\n", 0755);
    dir_.write("bin/without-line.sh", std::string(kShowArgs) + "exit 5\n", 0755);
    dir_.write("bin/not-executable.sh", "#!/bin/sh\necho the file ran\n", 0644);
    const bool cygwin = harness::launcher_libc() == "cygwin";

    for (const std::string &word : {std::string("with-line.sh"), bin_ + "/with-line.sh"}) {
        SCOPED_TRACE(word);
        const Outcome o = harness::start(through({word, "arg"}));
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        const std::vector<std::string> args = parse(o.out).args;
        ASSERT_EQ(args.size(), 3U) << "the interpreter of the #! line did not run:\n" << o.out;
        if (!cygwin) {
            // Cygwin's search forms the path of its own, with .exe and .com.
            EXPECT_EQ(args, (std::vector<std::string>{interpreter, bin_ + "/with-line.sh", "arg"}));
        }
        EXPECT_EQ(args.back(), "arg");
        EXPECT_EQ(o.err, "");
    }
    for (const std::string &word : {std::string("without-line.sh"), bin_ + "/without-line.sh"}) {
        SCOPED_TRACE(word);
        const Outcome o = harness::start(through({word, "arg"}));
        EXPECT_EQ(describe(o.status), "exit 5") << o.err;
        EXPECT_EQ(o.out, bin_ + "/without-line.sh|arg|");
        EXPECT_EQ(o.err, "");
    }
    for (const std::string &word :
         {std::string("not-executable.sh"), bin_ + "/not-executable.sh"}) {
        SCOPED_TRACE(word);
        const Outcome o = harness::start(through({word, "arg"}));
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found(word));
    }
}

// Words that look like options are command words like any other: not found,
// they give the line and 127; found on PATH as files of those names, they
// run with their vector, and the words after them are its arguments.
TEST_F(Launcher, ThereAreNoOptions) {
    const std::string options = dir_.mkdir("options");
    for (const char *name : {"--", "--help", "--version", "-h", "-V", "-"}) {
        dir_.link(harness::probe(), std::string("options/") + name);
    }
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"-h"},
        {"-V"},
        {"--", "probe", "arg"},
        {"--help", "probe"},
        {"-V", "-h", "--version"},
        {"-", "arg"},
    };
    for (const auto &words : cases) {
        SCOPED_TRACE(::testing::PrintToString(words));
        // bin_ holds the probe, which a launcher that took the first word for
        // an option would run.
        Start s = through(words);
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, not_found(words[0]));

        s.env[0] = "PATH=" + harness::loadable_path(options + ":" + bin_);
        o = harness::start(s);
        ASSERT_EQ(describe(o.status), "exit 0") << o.err;
        EXPECT_EQ(parse(o.out).args, words);
        EXPECT_EQ(o.err, "");
    }
}

// Every combination of the caller's SIGINT and SIGQUIT, each ignored or not
// and blocked or not, with no other signal, some others, or every other
// signal ignored and blocked (real-time ones among them). SIGINT and SIGQUIT
// are at their default in the command, whatever they were. Every other
// action is as the caller left it, in both directions: one at its default
// stays at its default, and one ignored stays ignored. The blocked set is
// exactly the caller's.
TEST_F(Launcher, SigintAndSigquitAreResetInEveryCombinationAndAllElsePasses) {
    const std::set<int> real_time = {SIGRTMIN, std::min(SIGRTMIN + 1, SIGRTMAX), SIGRTMAX};
    struct Others {
        const char *name;
        std::vector<int> ignore;
        std::vector<int> block;
    };
    Others some = {", some others ignored and blocked",
                   {SIGHUP, SIGTERM, SIGUSR1, SIGPIPE, SIGCHLD, SIGTSTP},
                   {SIGUSR1, SIGUSR2, SIGTERM}};
    some.ignore.insert(some.ignore.end(), real_time.begin(), real_time.end());
    some.block.insert(some.block.end(), real_time.begin(), real_time.end());
    const std::vector<int> all = every_signal();
    std::vector<int> every;
    std::copy_if(all.begin(), all.end(), std::back_inserter(every),
                 [](int sig) { return sig != SIGINT && sig != SIGQUIT; });
    const std::vector<Others> others = {
        {"", {}, {}},
        some,
        {", every other signal ignored and blocked", every, every},
    };
    const std::vector<std::pair<const char *, std::vector<int>>> two = {
        {"neither", {}},
        {"SIGINT", {SIGINT}},
        {"SIGQUIT", {SIGQUIT}},
        {"both", {SIGINT, SIGQUIT}},
    };
    for (const auto &[ignored_name, ignore] : two) {
        for (const auto &[blocked_name, block] : two) {
            for (const Others &other : others) {
                SCOPED_TRACE(std::string(ignored_name) + " ignored, " + blocked_name + " blocked" +
                             other.name);
                Start s = through({"probe"});
                s.ignore = ignore;
                s.block = block;
                s.ignore.insert(s.ignore.end(), other.ignore.begin(), other.ignore.end());
                s.block.insert(s.block.end(), other.block.begin(), other.block.end());
                std::map<int, std::string> actions;
                for (int sig : other.ignore) {
                    actions[sig] = "ignore";
                }
                const Outcome o = harness::start(s);
                ASSERT_EQ(describe(o.status), "exit 0") << o.err;
                const Report r = parse(o.out);
                EXPECT_EQ(r.actions, actions);
                EXPECT_EQ(r.blocked, std::set<int>(s.block.begin(), s.block.end()));
            }
        }
    }
}

// Sizes past any fixed limit that a launcher might have: for PATH (its
// length, an entry's), for the word, for the environment (its count and
// size). The vector's count and one long word are argv_property_test's. The
// sizes fit Linux's argument limits (a quarter of the stack limit for the
// whole, 128 KiB for one string); elsewhere they may not.
TEST_F(Launcher, NoFixedLimitCutsPathTheWordOrTheEnvironment) {
#ifndef __linux__
    GTEST_SKIP() << "the sizes here fit Linux's argument limits; elsewhere they may not";
#endif
    const std::string name = "run-test-cmd";
    const std::string found = dir_.mkdir("found");
    dir_.link(harness::probe(), "found/" + name);
    // Past NAME_MAX and 2 KiB, with room for the name below PATH_MAX.
    const std::string deep = long_directory(dir_, "deep", 3000);
    dir_.link(harness::probe(), deep.substr(dir_.path().size() + 1) + "/" + name);
    // 500 entries of about 230 bytes that name nothing: past 64 KiB and
    // 100,000 bytes, below the 128 KiB that one string may have.
    std::string many;
    for (int i = 0; i < 500; ++i) {
        many += long_path(dir_.path() + "/nothing-" + std::to_string(i), 230, 'n') + ":";
    }
    // Past 65,536 entries, and short, to stay below Linux's limit.
    std::vector<std::string> thousands;
    thousands.reserve(70000);
    for (int i = 0; i < 70000; ++i) {
        thousands.push_back("V" + std::to_string(i) + "=");
    }
    struct Case {
        const char *name;
        std::vector<std::string> words;
        std::string path;
        std::vector<std::string> more_env;
    };
    const std::vector<Case> cases = {
        {"a PATH of 115,000 bytes, the match last", {name, "arg"}, many + found, {}},
        {"an entry of 3,000 bytes that holds the match", {name, "arg"}, deep, {}},
        // glibc then tries the working directory, as for an empty entry:
        // the fixture's holds no such name.
        {"an entry past PATH_MAX, passed over",
         {name, "arg"},
         long_path(dir_.path() + "/too-long", 5000, 'n') + ":" + found,
         {}},
        {"a word of 3,000 bytes", {deep + "/" + name, "arg"}, found, {}},
        {"70,000 entries in the environment", {name}, found, thousands},
        {"an entry of 100,000 bytes", {name}, found, {"RUN_TEST_BIG=" + std::string(100000, 'b')}},
        {"an environment of 512 KiB",
         {name},
         found,
         std::vector<std::string>(8, "RUN_TEST_SOME=" + std::string(65536, 's'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s = through(c.words);
        s.env[0] = "PATH=" + c.path;
        s.env.insert(s.env.end(), c.more_env.begin(), c.more_env.end());
        const Outcome o = harness::start(s);
        expect_the_probe(s, o, c.words);
    }
}

// An entry of PATH_MAX bytes or more is passed over by musl. The search of
// glibc passes it over too, but then it takes the ':' after it for an empty
// entry, which names the working directory. So with glibc a command found in
// the working directory alone runs, though PATH does not name that
// directory (the man page says so under BUGS). Each row pins what each build
// does. The control is the same entry last on PATH, with no ':' after it:
// both then find nothing.
TEST_F(Launcher, AnEntryOfPathMaxBytesOrMoreMakesGlibcSearchTheWorkingDirectory) {
    const std::string libc = harness::launcher_libc();
    if (libc == "cygwin") {
        GTEST_SKIP() << "what Cygwin's search does with an entry of PATH_MAX bytes has not been "
                        "seen";
    }
    const std::string name = "only-here";
    dir_.link(harness::probe(), "work/" + name);
    struct Row {
        const char *name;
        std::string path;
        bool after;  // whether another entry follows the long one
    };
    const std::string exactly = "/" + std::string(PATH_MAX - 1, 'x');
    const std::string longer = "/" + std::string(5000, 'x');
    const std::vector<Row> rows = {
        {"the control: an entry of PATH_MAX bytes, last", exactly, false},
        {"an entry of PATH_MAX bytes, then another", exactly + ":/nonexistent", true},
        {"an entry of 5,001 bytes, then another", longer + ":/nonexistent", true},
        {"an entry of 5,001 bytes, then two others", longer + ":/nonexistent:/nonexistent-too",
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Start s = through({name, "arg"});
        s.env[0] = "PATH=" + row.path;
        const Outcome o = harness::start(s);
        if (libc == "glibc" && row.after) {
            expect_the_probe(s, o, {name, "arg"});
        } else {
            EXPECT_EQ(describe(o.status), "exit 127");
            EXPECT_EQ(o.out, "") << "the command in the working directory ran";
            EXPECT_EQ(o.err, not_found(name));
        }
    }
}

// glibc and musl end the search at a name that an entry and the word make
// too long, as at any failure but a missing or unusable file: the later
// match never runs. The control is the same PATH with the match first.
TEST_F(Launcher, TheSearchEndsWhereAnEntryAndTheWordMakeANameTooLong) {
    if (harness::launcher_libc() == "cygwin") {
        GTEST_SKIP() << "Cygwin's search makes names of its own (with .exe and .com)";
    }
    const std::string name = "run-test-cmd";
    const std::string found = dir_.mkdir("found");
    dir_.link(harness::probe(), "found/" + name);
    // An entry of short names that leaves too little room for "/" and the
    // word below PATH_MAX, and one whose last name is past NAME_MAX.
    std::string full = dir_.path() + "/full";
    while (full.size() < PATH_MAX - 2) {
        full += "/n";
    }
    full.resize(PATH_MAX - 2);
    const std::string past_name_max = dir_.path() + "/" + std::string(NAME_MAX + 1, 'n');
    struct Row {
        const char *name;
        std::string match_first;  // the control
        std::string match_last;
    };
    const std::vector<Row> rows = {
        {"a path of PATH_MAX bytes", "PATH=" + found + ":" + full, "PATH=" + full + ":" + found},
        {"a name past NAME_MAX", "PATH=" + found + ":" + past_name_max,
         "PATH=" + past_name_max + ":" + found},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Start control = through({name, "arg"});
        control.env[0] = row.match_first;
        expect_the_probe(control, harness::start(control), {name, "arg"});

        Start s = through({name, "arg"});
        s.env[0] = row.match_last;
        const Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_TRUE(o.out.empty()) << "the later match ran";
        EXPECT_EQ(o.err, not_found(name));
    }
}

}  // namespace
