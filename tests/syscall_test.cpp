// These cases look at what the launcher does as the kernel sees it. Strace
// traces every system call that the launcher makes from its own exec to the
// command's exec. When the command cannot be started, or there is none, the
// trace goes on to the launcher's exit. The calls are judged against a
// control. The control (exec_control.cpp) is built as the launcher is, with
// the same C library, flags and link, and its main only runs execvp. It is
// traced with the same words, in the same place. Its calls are the C
// library's: its start-up, and what its execvp needs besides the tries. The
// launcher may make those calls, each no more often than the control does.
// Beyond them it may make only what its own job needs. That is SIGINT and
// SIGQUIT put back to their default action, and the tries of the search.
// Once the start has failed, it is also SIGPIPE and SIGXFSZ ignored, one
// write of the line on standard error, and the exit. The launcher_test suite compares what
// the command receives, attribute by attribute. This suite catches what no
// list of attributes names (a timer, a CPU mask, a wait, a sleep ...), since
// any other call fails the case and is named. No rule names a CPU, since the
// names that a CPU gives its calls are the control's too.
//
// The cases are for Linux only. They are skipped where strace is missing or
// may not trace, and where it would trace an emulator. They are also skipped
// for the sanitizer build, whose run time makes calls of its own.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "launcher_fixture.hpp"

namespace {

using harness::Outcome;
using harness::Start;

// This is one line of strace's output: name(arg, arg, ...) = result.
struct Call {
    std::string name;
    std::vector<std::string> args;  // as strace wrote them, numbers raw (-X raw)
    std::string result;             // "" for the exec that strace detached at
    std::string line;
};

// This gives the arguments between the outer parentheses. They are split at
// the commas that are outside quotes, brackets and braces.
std::vector<std::string> split_args(const std::string &text) {
    std::vector<std::string> args;
    std::string arg;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            arg += c;
            if (c == '\\' && i + 1 < text.size()) {
                arg += text[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            args.push_back(arg);
            arg.clear();
            continue;
        }
        if (!(arg.empty() && c == ' ')) {
            arg += c;
        }
    }
    if (!arg.empty()) {
        args.push_back(arg);
    }
    return args;
}

Call parse_call(const std::string &line) {
    // A line is name(args) = result, where strace pads the " = " to a
    // column. At the exec that strace lets go, it is name(args <detached ...>.
    // The args end at the last ") =" that is followed by a blank or by nothing.
    Call call;
    call.line = line;
    const std::size_t open = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
    if (open == 0 || open == std::string::npos || line[open] != '(') {
        return call;
    }
    const std::size_t first = open + 1;
    for (std::size_t eq = line.rfind('='); eq != std::string::npos && eq > first;
         eq = line.rfind('=', eq - 1)) {
        const std::size_t close = line.find_last_not_of(' ', eq - 1);
        if (close + 1 == eq || line[close] != ')' || close < first ||
            (eq + 1 < line.size() && line[eq + 1] != ' ')) {
            continue;
        }
        call.name = line.substr(0, open);
        call.args = split_args(line.substr(first, close - first));
        call.result = eq + 2 <= line.size() ? line.substr(eq + 2) : "";
        return call;
    }
    const std::string detached = " <detached ...>";
    if (line.size() >= first + detached.size() &&
        line.compare(line.size() - detached.size(), detached.size(), detached) == 0) {
        call.name = line.substr(0, open);
        call.args = split_args(line.substr(first, line.size() - detached.size() - first));
    }
    return call;
}

bool failed(const Call &call) {
    return call.result.rfind("-1 ", 0) == 0;
}

// This gives the action that rt_sigaction sets, from strace's
// "{sa_handler=H, ...}".
std::string handler(const Call &call) {
    if (call.args.size() < 2 || call.args[1].rfind("{sa_handler=", 0) != 0) {
        return "";
    }
    const std::string &act = call.args[1];
    return act.substr(12, act.find_first_of(",}") - 12);
}

// This splits a vector as strace prints it, "[a, b, ...]". It gives the
// entries, each as strace wrote it, with a string quoted and its bytes
// escaped.
std::vector<std::string> entries(const std::string &vector) {
    if (vector.size() < 2 || vector.front() != '[' || vector.back() != ']') {
        return {"(not a vector: " + vector + ")"};
    }
    return split_args(vector.substr(1, vector.size() - 2));
}

std::string in_quotes(const std::string &text) {
    return "\"" + text + "\"";
}

// This holds what the search for the words may still try.
struct State {
    // This is what each execve must be made of, taken from the launcher's own
    // execve and as strace prints it. It holds the words that the launcher was
    // given, the environment that it received, and the directories of its
    // search. Those are PATH's entries, or the C library's own list when PATH
    // is unset.
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::vector<std::string> dirs;
    bool guarded = false;      // a path that begins with - or + goes as ./path
    std::size_t next_dir = 0;  // the first entry that a try may still use
    bool word_tried = false;   // a word with a slash is tried once
    std::string enoexec;       // the last execve's path, if it failed with ENOEXEC
};

// This is the state of a trace that begins with the launcher's own execve,
// for a launcher with that C library's execvp.
State context(const Call &own, const std::string &libc) {
    State s;
    if (own.name != "execve" || own.args.size() != 3) {
        return s;
    }
    s.words = entries(own.args[1]);
    if (!s.words.empty()) {
        s.words.erase(s.words.begin());  // the launcher's own name
    }
    s.env = entries(own.args[2]);
    const bool musl = libc == "musl";
    std::string path = musl ? "/usr/local/bin:/bin:/usr/bin" : "/bin:/usr/bin";
    for (const std::string &e : s.env) {
        if (e.rfind("\"PATH=", 0) == 0 && e.size() >= 7) {
            path = e.substr(6, e.size() - 7);
        }
    }
    std::size_t start = 0;
    for (std::size_t colon; (colon = path.find(':', start)) != std::string::npos;
         start = colon + 1) {
        s.dirs.push_back(path.substr(start, colon - start));
    }
    s.dirs.push_back(path.substr(start));
    s.guarded = musl;
    return s;
}

// This tells whether a path as strace printed it is this one (in quotes).
// Strace prints no more of a path than PATH_MAX bytes, and then "..." after
// the quotes.
bool same_path(const std::string &traced, const std::string &path) {
    const std::string cut = "\"...";
    if (traced.size() > cut.size() &&
        traced.compare(traced.size() - cut.size(), cut.size(), cut) == 0) {
        const std::string head = traced.substr(0, traced.size() - cut.size());
        return path.size() > head.size() && path.compare(0, head.size(), head) == 0;
    }
    return traced == path;
}

// This tells whether PATH may be the path of an execve, as the next try of
// the search for the words. When the word holds a slash, the try is the word
// itself, once. Otherwise it is the word in an entry of PATH after those
// tried so far, or the bare word for an empty entry. The musl build puts "./"
// before a path that begins with a dash or a plus
// (compat/musl/exec_script.cpp).
bool next_try(const std::string &path, State &s) {
    const std::string word = s.words[0].substr(1, s.words[0].size() - 2);
    auto as_tried = [&s](const std::string &p) {
        return in_quotes(s.guarded && !p.empty() && (p[0] == '-' || p[0] == '+') ? "./" + p : p);
    };
    if (word.find('/') != std::string::npos) {
        if (s.word_tried || !same_path(path, as_tried(word))) {
            return false;
        }
        s.word_tried = true;
        return true;
    }
    for (std::size_t i = s.next_dir; i < s.dirs.size(); ++i) {
        if (path == as_tried(s.dirs[i].empty() ? word : s.dirs[i] + "/" + word)) {
            s.next_dir = i + 1;
            return true;
        }
    }
    return false;
}

// This tells whether an execve is one that the search for the words may
// make, with the environment that the launcher received. It may be a try of
// the search, with the words as its vector. Right after a try that failed
// with ENOEXEC, it may be /bin/sh, with that path as the file to run and the
// words after the first.
bool a_try_of_the_search(const Call &c, State &s) {
    if (c.args.size() != 3 || s.words.empty() || entries(c.args[2]) != s.env) {
        return false;
    }
    const std::string &path = c.args[0];
    const std::vector<std::string> argv = entries(c.args[1]);
    bool ok = false;
    if (!s.enoexec.empty() && path == in_quotes("/bin/sh")) {
        std::vector<std::string> shell = {in_quotes("/bin/sh"), s.enoexec};
        shell.insert(shell.end(), s.words.begin() + 1, s.words.end());
        ok = argv == shell;
    } else {
        ok = argv == s.words && next_try(path, s);
    }
    if (ok) {
        s.enoexec = c.result.rfind("-1 ENOEXEC", 0) == 0 ? path : "";
    }
    return ok;
}

// This is a call that the judge refuses: its line ("" for a call that is
// missing), and the reason. A refusal by count is of a call that the
// controls traced so far make fewer times, or never. More traces of the
// control may show it as often.
struct Refusal {
    std::string line;
    std::string why;
    bool by_count = false;
};

// This says what the launcher may do of its own, beyond the control, by the
// name of the call ("" for none). It is for the message of a refusal.
std::string own_job(const std::string &name) {
    if (name == "rt_sigaction") {
        return "SIGINT and SIGQUIT to SIG_DFL, once each; SIGPIPE and SIGXFSZ to SIG_IGN, once "
               "each, after the start has failed and before the line is written";
    }
    if (name == "write" || name == "writev") {
        return "one call on standard error, after the start has failed";
    }
    if (name == "exit_group") {
        return "the last call, when no command was started";
    }
    return "";
}

// This gives the launcher's calls that the judge refuses. It is given the
// launcher's trace and one or more of the control's, each from its own
// execve on, and the launcher's C library. Each execve must be a try of the
// search for the words. Each call of the launcher's own job is allowed once
// (see own_job). Any other call is allowed as long as one trace of the
// control makes as many calls of that name. A call that no trace of the
// control makes as often, or at all, is refused. The count of some calls of
// the C library's start-up varies from start to start: the dynamic loader
// trims its mapping of the C library by one munmap or two, by where address
// randomisation puts it. So the judge allows the most that any trace of the
// control showed.
std::vector<Refusal> refusals(const std::vector<Call> &launcher,
                              const std::vector<std::vector<Call>> &controls,
                              const std::string &libc) {
    if (launcher.empty() || controls.empty() ||
        std::any_of(controls.begin(), controls.end(),
                    [](const std::vector<Call> &control) { return control.empty(); })) {
        return {{"", "no trace to judge"}};
    }
    std::map<std::string, int> made;  // the most calls of each name, not its tries
    for (const std::vector<Call> &control : controls) {
        std::map<std::string, int> in_this;
        for (std::size_t i = 1; i < control.size(); ++i) {
            if (control[i].name != "execve") {
                ++in_this[control[i].name];
            }
        }
        for (const auto &[name, count] : in_this) {
            made[name] = std::max(made[name], count);
        }
    }
    std::map<std::string, int> left = made;
    State search = context(launcher[0], libc);
    // The start has failed after the last execve, if that execve failed
    // too. Where there is a word but no try at all, the start has failed from
    // the first call on. That happens for an empty word, or for one longer
    // than a file name may be, which execvp refuses itself.
    std::size_t last_exec = 0;
    for (std::size_t i = 1; i < launcher.size(); ++i) {
        if (launcher[i].name == "execve") {
            last_exec = i;
        }
    }
    const bool ends_failed = last_exec != 0 ? failed(launcher[last_exec]) : !search.words.empty();

    std::set<std::string> reset;    // SIGINT and SIGQUIT, once each
    std::set<std::string> ignored;  // SIGPIPE and SIGXFSZ, once each
    int writes = 0;
    std::vector<Refusal> refused;
    for (std::size_t i = 1; i < launcher.size(); ++i) {
        const Call &c = launcher[i];
        const bool start_failed = ends_failed && i > last_exec;
        if (c.name == "execve") {
            if (!a_try_of_the_search(c, search)) {
                refused.push_back(
                    {c.line,
                     "an execve must be a try of the search for the words: the word with a "
                     "slash, or in the next entries of PATH, each once and in order, with the "
                     "words as its vector; or /bin/sh after a try that failed with ENOEXEC, "
                     "given that path and the words after the first; with the environment "
                     "received, always"});
            }
            continue;
        }
        if (c.name == "rt_sigaction" && !c.args.empty()) {
            const std::string &signal = c.args[0];
            if ((signal == std::to_string(SIGINT) || signal == std::to_string(SIGQUIT)) &&
                handler(c) == "0" && reset.insert(signal).second) {
                continue;
            }
            if (start_failed &&
                (signal == std::to_string(SIGPIPE) || signal == std::to_string(SIGXFSZ)) &&
                handler(c) == "0x1" && writes == 0 && ignored.insert(signal).second) {
                continue;
            }
        }
        if (start_failed && (c.name == "write" || c.name == "writev") && !c.args.empty() &&
            c.args[0] == "2" && writes++ == 0) {
            continue;
        }
        if (c.name == "exit_group" && i + 1 == launcher.size()) {
            continue;
        }
        int &count = left[c.name];
        if (count > 0) {
            --count;
            continue;
        }
        const std::string own = own_job(c.name);
        const std::string starts = " in " + std::to_string(controls.size()) +
                                   (controls.size() == 1 ? " start" : " starts");
        refused.push_back(
            {c.line,
             (made[c.name] == 0
                  ? "the control makes no call of that name" + starts
                  : "the control makes it " +
                        (made[c.name] == 1 ? std::string("once")
                                           : std::to_string(made[c.name]) + " times") +
                        " at the most" + starts + ", and the launcher more") +
                 (own.empty() ? "" : "; the launcher's own job adds only " + own),
             true});
    }
    // A missing line is refused only once the launcher has exited, since a
    // row of the judge's own table may end before the exit.
    if (ends_failed && writes == 0 && launcher.back().name == "exit_group") {
        refused.push_back({"", "the start failed, and no line was written on standard error"});
    }
    return refused;
}

// The judge traces the control again while it refuses a call by count, up
// to this many traces in all. A call whose count varies shows its most in
// one of them, all but surely. A launcher that makes a call more of its own
// makes more than the control ever does, and it is refused all the same.
constexpr std::size_t kMostControlTraces = 12;

// This judges the launcher's trace against traces of the control, which
// next_control gives one at a time (see kMostControlTraces). It gives the
// refusals, and the traces of the control that it took.
template <typename Next>
std::vector<Refusal> judged(const std::vector<Call> &launcher, Next next_control,
                            const std::string &libc, std::vector<std::vector<Call>> &controls) {
    std::vector<Refusal> refused;
    do {
        controls.push_back(next_control());
        if (controls.back().empty()) {
            return {{"", "no trace of the control to judge by"}};
        }
        refused = refusals(launcher, controls, libc);
    } while (
        controls.size() < kMostControlTraces &&
        std::any_of(refused.begin(), refused.end(), [](const Refusal &r) { return r.by_count; }));
    return refused;
}

// This gives the path of the execve at which strace detached, which is the
// command's, or "".
std::string started(const std::vector<Call> &calls) {
    if (calls.size() < 2) {
        return "";
    }
    const Call &last = calls.back();
    return last.name == "execve" && last.result.empty() && !last.args.empty() ? last.args[0] : "";
}

// This tells whether the kernel for the tracer's CPU runs a program for the
// launcher's CPU as its own (both CPUs by e_machine). Besides the same CPU,
// that is x86 on x86-64, and 32-bit arm on arm64.
bool runs_natively_under(int launcher, int tracer) {
    return launcher == tracer || (tracer == 62 && launcher == 3) ||
           (tracer == 183 && launcher == 40);
}

class Syscalls : public Launcher {
protected:
    // This gives the calls of a program (the launcher, or the control)
    // started as the launcher would be, with these words. The calls run from
    // its own execve to the command's, where strace detaches (-b execve), or
    // to its exit. The result is empty, with why_not set, where strace cannot
    // trace.
    std::vector<Call> trace(const std::string &program, const std::vector<std::string> &words,
                            std::string &why_not) {
        const std::string file = dir_.path() + "/trace";
        Start s = through(words);
        s.program = strace_;
        // With -v and an -s above the longest string, strace prints every
        // entry of each vector, whole.
        s.argv = {"strace", "-b",          "execve", "-X",     "raw", "-qq", "-v",
                  "-e",     "signal=none", "-s",     "131072", "-o",  file,  program};
        s.argv.insert(s.argv.end(), words.begin(), words.end());
        Outcome o = harness::start(s);
        std::ifstream in(file);
        std::string line;
        std::vector<Call> calls;
        while (std::getline(in, line)) {
            calls.push_back(parse_call(line));
        }
        if (calls.empty() || calls[0].name != "execve" || failed(calls[0])) {
            why_not = "strace could not trace " + program + " here: " + o.err;
            return {};
        }
        return calls;
    }

    // The launcher and the control are each started with these words. The
    // launcher's calls must pass the judge. Each trace must end at the
    // command (a path), or with no command started ("").
    // The control is traced once, and again while the judge refuses a call
    // by count (see judged).
    void judge(const std::vector<std::string> &words, const std::string &command) {
        std::string why_not;
        const std::vector<Call> calls = trace(harness::launcher(), words, why_not);
        if (!why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        std::vector<std::vector<Call>> controls;
        const std::vector<Refusal> refused = judged(
            calls, [&] { return trace(RUN_TEST_EXEC_CONTROL, words, why_not); },
            harness::launcher_libc(), controls);
        if (!why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        const std::string expected = command.empty() ? "" : in_quotes(command);
        for (const std::vector<Call> &control : controls) {
            ASSERT_EQ(started(control), expected) << "the control did not end as the case expects";
        }
        for (const Refusal &r : refused) {
            ADD_FAILURE() << "a call that the launcher may not make: "
                          << (r.line.empty() ? "(no call)" : r.line) << "\n(" << r.why << ")";
        }
        EXPECT_EQ(started(calls), expected) << "the execve at which the command started, if any";
    }

    void SetUp() override {
        Launcher::SetUp();
#ifndef __linux__
        GTEST_SKIP() << "the calls traced here are Linux's";
#endif
        if (harness::launcher_variant() == "sanitized") {
            GTEST_SKIP() << "a sanitizer's run time makes system calls of its own";
        }
        strace_ = harness::find_on_path("strace");
        if (strace_.empty()) {
            GTEST_SKIP() << "strace is not installed (Debian: strace)";
        }
        // A launcher for another CPU runs under an emulator (binfmt_misc).
        // Strace would see the emulator's own calls.
        const int tracer = harness::elf_machine(strace_);
        const int launcher = harness::elf_machine(harness::launcher());
        if (tracer != 0 && launcher != 0 && !runs_natively_under(launcher, tracer)) {
            GTEST_SKIP() << "strace here (ELF machine " << tracer
                         << ") is for another CPU than the launcher (ELF machine " << launcher
                         << "): it would trace the emulator that runs the launcher";
        }
        // The control is this build's. A launcher of another build would be
        // judged by the calls of another C library.
        ASSERT_EQ(harness::launcher_variant(), RUN_TEST_EXEC_CONTROL_VARIANT)
            << "the launcher under test is taken for another build than the control, "
            << RUN_TEST_EXEC_CONTROL << ": test it with the suite of its own build";
    }

    std::string strace_;
};

TEST_F(Syscalls, TheLauncherMakesOnlyTheControlsCallsAndItsOwnJobs) {
    struct Case {
        const char *name;
        std::vector<std::string> words;
        std::string path;     // PATH, or "" for the fixture's
        std::string command;  // the execve that strace detached at, or ""
    };
    const std::vector<Case> cases = {
        {"a command found on PATH", {"probe", "arg"}, "", bin_ + "/probe"},
        {"a command found by its path", {bin_ + "/probe"}, "", bin_ + "/probe"},
        {"a command not found", {"no-such-command", "arg"}, "", ""},
        {"no command word", {}, "", ""},
        // The execvp call refuses an empty word without a try. The lines of
        // the two long words pass the buffer that stdio gives an unbuffered
        // stderr, the first musl's and the second glibc's (see the one-write
        // row of behaviour_test.cpp).
        {"an empty word", {""}, "", ""},
        {"a word of 255 bytes, the longest file name", {std::string(255, 'w')}, "", ""},
        {"a path of 10,000 bytes", {"/" + std::string(10000, 'w')}, "", ""},
        {"a script without a #! line", {"script", "arg"}, "", "/bin/sh"},
        {"the shell itself, by its path", {"/bin/sh", "-c", ":"}, "", "/bin/sh"},
        {"an option-like word through an empty entry of PATH",
         {"-probe", "-x"},
         ":" + bin_,
         bin_ + "/-probe"},
    };
    const std::string fixture_path = env_[0];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_[0] = c.path.empty() ? fixture_path : "PATH=" + c.path;
        judge(c.words, c.command);
        if (IsSkipped()) {
            return;
        }
    }
}

// The execvp of glibc and of musl ends the search at a file that is held
// open for writing (ETXTBSY), and the start fails. A launcher that tried the
// file again, or waited for it (a sleep, a poll, a timed wait), would make
// calls that the control does not.
TEST_F(Syscalls, AtABusyFileTheSearchEndsWithNoRetryAndNoWait) {
    const std::string first = dir_.mkdir("first");
    const std::string busy =
        dir_.write("first/busy-probe", "#!/bin/sh\necho the busy file ran\n", 0755);
    const Descriptor writer(open(busy.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_GE(writer.fd, 0);
    dir_.link(harness::probe(), "bin/busy-probe");
    env_[0] = "PATH=" + first + ":" + bin_;
    Start direct;
    direct.program = busy;
    direct.argv = {"busy-probe"};
    if (harness::start(direct).out == "the busy file ran\n") {
        GTEST_SKIP() << "this system runs a file that is open for writing";
    }
    judge({"busy-probe", "arg"}, "");
}

// These cases test the judge itself. Each row is a trace that the judge must
// refuse at one line, and must pass without that line. A trace is made of
// the launcher's own execve (the words, PATH and the environment received),
// the start-up calls of the control below, the calls before, the line, and
// the calls after.
TEST(SyscallJudge, RefusesEveryCallThatIsNotTheControlsOrTheLaunchersOwnJob) {
    const std::string env = R"(["PATH=/a:/b", "HOME=/h"])";
    const std::string own = R"(execve("/r/run", ["/r/run", "probe", "arg"], )" + env + ") = 0";
    auto exec = [&env](const std::string &path, const std::string &argv,
                       const std::string &result) {
        return "execve(\"" + path + "\", " + argv + ", " + env + ") = " + result;
    };
    const std::string probe_argv = R"(["probe", "arg"])";
    const std::string enoent = "-1 ENOENT (No such file or directory)";
    const std::string enoexec = "-1 ENOEXEC (Exec format error)";
    const std::string etxtbsy = "-1 ETXTBSY (Text file busy)";
    const std::vector<std::string> start_up = {
        "brk(NULL) = 0x55d000",
        R"(openat(-100, "/etc/ld.so.cache", 0x80000) = 3)",
        "close(3) = 0",
        "prlimit64(0, 0x3, NULL, {rlim_cur=8388608, rlim_max=18446744073709551615}) = 0",
    };
    std::vector<std::string> control = {
        R"(execve("/r/exec_control", ["/r/exec_control", "probe", "arg"], )" + env + ") = 0"};
    control.insert(control.end(), start_up.begin(), start_up.end());
    control.push_back(exec("/a/probe", probe_argv, "0"));
    const std::string reset_int =
        "rt_sigaction(2, {sa_handler=0, sa_mask=[2], "
        "sa_flags=0x14000000, sa_restorer=0x7f00}, NULL, 8) = 0";
    const std::string ignore_pipe =
        "rt_sigaction(13, {sa_handler=0x1, sa_mask=[13], "
        "sa_flags=0x14000000, sa_restorer=0x7f00}, NULL, 8) = 0";
    const std::string ignore_xfsz = "rt_sigaction(" + std::to_string(SIGXFSZ) +
                                    ", {sa_handler=0x1, sa_mask=[], "
                                    "sa_flags=0x14000000, sa_restorer=0x7f00}, NULL, 8) = 0";
    const std::string line = R"(writev(2, [{iov_base="probe", iov_len=5}, )"
                             R"({iov_base=": Command not found\n", iov_len=20}], 2) = 25)";
    const std::string exit = "exit_group(127) = ?";
    // Both tries failed: the start has failed.
    const std::vector<std::string> tries_failed = {exec("/a/probe", probe_argv, enoent),
                                                   exec("/b/probe", probe_argv, enoent)};
    const std::vector<std::string> failure_end = {ignore_pipe, ignore_xfsz, line, exit};
    auto then = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Row {
        std::vector<std::string> before;
        std::string line;  // "" for a call that is missing
        std::vector<std::string> after{};
        std::string libc = "glibc";
        std::string launcher{};  // its own execve, when not own
    };
    const std::vector<Row> rows = {
        // Calls that the control never makes: a timer, a CPU mask, the
        // terminal, a descriptor's flags, the blocked set, a real-time
        // signal, a child and a wait, a sleep at a busy file.
        {{}, "alarm(3600) = 0"},
        {{},
         "setitimer(0, {it_interval={tv_sec=0, tv_usec=0}, it_value={tv_sec=3600, tv_usec=0}}, "
         "NULL) = 0"},
        {{}, "sched_setaffinity(0, 128, [0]) = 0"},
        {{}, "ioctl(0, 0x5413, {ws_row=24, ws_col=80, ws_xpixel=0, ws_ypixel=0}) = 0"},
        {{}, "fcntl(0, 0x1) = 0"},
        {{}, "rt_sigprocmask(0x1, [2 3], NULL, 8) = 0"},
        {{}, "rt_sigaction(34, {sa_handler=0, sa_mask=[], sa_flags=0x4000000}, NULL, 8) = 0"},
        {{}, "clone(child_stack=NULL, flags=0x1200011, child_tidptr=0x7f00) = 4242"},
        {{}, "wait4(4242, [{WIFEXITED(s) && WEXITSTATUS(s) == 0}], 0, NULL) = 4242"},
        {{exec("/a/probe", probe_argv, etxtbsy)},
         "clock_nanosleep(0, 0, {tv_sec=0, tv_nsec=100000000}, NULL) = 0",
         failure_end},
        {{exec("/a/probe", probe_argv, etxtbsy)},
         "nanosleep({tv_sec=1, tv_nsec=0}, NULL) = 0",
         failure_end},
        {{exec("/a/probe", probe_argv, etxtbsy)},
         "pselect6(0, NULL, NULL, NULL, {tv_sec=1, "
         "tv_nsec=0}, NULL) = 0 (Timeout)",
         failure_end},
        // Calls that the control makes, once more than it does: a heap,
        // a file of the launcher's, a descriptor closed, a limit set.
        {{}, "brk(0x57e000) = 0x57e000"},
        {{}, R"(openat(-100, "/tmp/log", 0x441) = 3)"},
        {{}, "close(0) = 0"},
        {{}, "prlimit64(0, 0x7, {rlim_cur=200, rlim_max=400}, NULL) = 0"},
        // The launcher's own signal actions, other than its job, or again.
        {{}, "rt_sigaction(2, {sa_handler=0x1, sa_mask=[], sa_flags=0x4000000}, NULL, 8) = 0"},
        {{reset_int}, reset_int},
        {{}, ignore_pipe, then(tries_failed, failure_end)},
        {{}, ignore_xfsz, then(tries_failed, failure_end)},
        {then(tries_failed, {line}), ignore_pipe, {exit}},
        {then(tries_failed, {ignore_pipe, ignore_xfsz}), ignore_xfsz, {line, exit}},
        // The line: before the start has failed, on another descriptor, in
        // two calls, or not at all.
        {{}, R"(write(2, "x", 1) = 1)", then(tries_failed, failure_end)},
        {then(tries_failed, {ignore_pipe}), R"(write(1, "probe", 5) = 5)", {line, exit}},
        {then(tries_failed, {ignore_pipe, line}), R"(write(2, "\n", 1) = 1)", {exit}},
        {then(tries_failed, {ignore_pipe, R"(writev(2, [{iov_base="probe", iov_len=5}], 1) = 5)"}),
         R"(writev(2, [{iov_base=": Command not found\n", iov_len=20}], 1) = 20)",
         {exit}},
        {then(tries_failed, {ignore_pipe, exit}), ""},
        // A word that execvp refuses without a try: the start has failed
        // from the first call on, and the line is written in two calls.
        {{reset_int, ignore_pipe, R"(write(2, ": Command not found", 19) = 19)"},
         R"(write(2, "\n", 1) = 1)",
         {exit},
         "glibc",
         R"(execve("/r/run", ["/r/run", ""], )" + env + ") = 0"},
        // An exec of another program, which then starts the command.
        {{},
         R"(execve("/usr/bin/setarch", ["setarch", "-R", "/r/run", "probe", "arg"], )" + env +
             " <detached ...>"},
        // A changed vector.
        {{}, exec("/a/probe", R"(["probe", "arg", "more"])", "0")},
        {{}, exec("/a/probe", R"(["/a/probe", "arg"])", "0")},
        // A changed environment.
        {{},
         R"(execve("/a/probe", ["probe", "arg"], ["PATH=/a:/b", "HOME=/h", "LD_PRELOAD=/x.so"]))"
         " = 0"},
        {{}, R"(execve("/a/probe", ["probe", "arg"], ["PATH=/a:/b"]) = 0)"},
        // A PATH entry tried twice (a busy file tried again), or out of
        // order; a directory not on PATH.
        {{exec("/a/probe", probe_argv, enoent)}, exec("/a/probe", probe_argv, "0")},
        {{exec("/a/probe", probe_argv, etxtbsy)},
         exec("/a/probe", probe_argv, etxtbsy),
         failure_end},
        {{exec("/b/probe", probe_argv, enoent)}, exec("/a/probe", probe_argv, "0")},
        {{}, exec("/c/probe", probe_argv, "0")},
        // The shell, but not right after a try that failed with ENOEXEC, or
        // given another file or vector.
        {{exec("/a/probe", probe_argv, enoent)},
         exec("/bin/sh", R"(["/bin/sh", "/a/probe", "arg"])", "0")},
        {{exec("/a/probe", probe_argv, enoexec)},
         exec("/bin/sh", R"(["/bin/sh", "/b/probe", "arg"])", "0")},
        {{exec("/a/probe", probe_argv, enoexec)},
         exec("/bin/sh", R"(["sh", "/a/probe", "arg"])", "0")},
        // With PATH unset, a directory that is not the C library's own.
        {{},
         R"(execve("/usr/local/bin/probe", ["probe"], ["HOME=/h"]) = 0)",
         {},
         "glibc",
         R"(execve("/r/run", ["/r/run", "probe"], ["HOME=/h"]) = 0)"},
        // A word with a slash, tried twice; and with musl's execvp, an
        // option-like path without the "./" before it.
        {{R"(execve("/a/probe", ["/a/probe"], )" + env + ") = " + enoexec,
          R"(execve("/bin/sh", ["/bin/sh", "/a/probe"], )" + env + ") = " + enoent},
         R"(execve("/a/probe", ["/a/probe"], )" + env + ") = 0",
         {},
         "glibc",
         R"(execve("/r/run", ["/r/run", "/a/probe"], )" + env + ") = 0"},
        // A path that strace cut short, and that is not the word's.
        {{},
         R"(execve("/b/pr"..., ["/a/probe"], )" + env + ") = -1 ENAMETOOLONG",
         {},
         "glibc",
         R"(execve("/r/run", ["/r/run", "/a/probe"], )" + env + ") = 0"},
        {{},
         R"(execve("-c", ["-c"], ["PATH=:/b"]) = 0)",
         {},
         "musl",
         R"(execve("/r/run", ["/r/run", "-c"], ["PATH=:/b"]) = 0)"},
    };
    auto parsed = [](const std::vector<std::string> &lines) {
        std::vector<Call> calls(lines.size());
        std::transform(lines.begin(), lines.end(), calls.begin(), parse_call);
        return calls;
    };
    const std::vector<Call> control_calls = parsed(control);
    auto lines_refused = [&](const std::vector<std::string> &trace, const std::string &libc) {
        const std::vector<Refusal> refused = refusals(parsed(trace), {control_calls}, libc);
        std::vector<std::string> lines(refused.size());
        std::transform(refused.begin(), refused.end(), lines.begin(),
                       [](const Refusal &r) { return r.line; });
        return lines;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line.empty() ? "a missing line, after: " + row.before.back() : row.line);
        std::vector<std::string> trace =
            then({row.launcher.empty() ? own : row.launcher}, start_up);
        trace = then(trace, row.before);
        if (!row.line.empty()) {
            EXPECT_EQ(lines_refused(then(trace, row.after), row.libc), std::vector<std::string>{})
                << "without the line";
            trace.push_back(row.line);
        }
        EXPECT_EQ(lines_refused(then(trace, row.after), row.libc),
                  std::vector<std::string>{row.line});
    }
}

// These cases test the judge with a control whose calls vary from start to
// start. Each row's control makes munmap as many times as the next entry of
// its list says (the list goes round), and getpid as many times as the next
// entry of another. The launcher's trace is the same start-up with its own
// counts, and then a line of its own, if any. The judge must allow the most
// that a trace of the control shows, and it must refuse a call more.
TEST(SyscallJudge, AllowsTheMostThatATraceOfTheControlShowsAndNoMore) {
    const std::string env = R"(["PATH=/a:/b"])";
    const std::string probe = R"(execve("/a/probe", ["probe"], )" + env + ") = 0";
    auto start = [&env, &probe](const std::string &program, int munmaps, int getpids,
                                const std::string &own) {
        std::vector<std::string> lines = {
            "execve(\"" + program + "\", [\"" + program + "\", \"probe\"], " + env + ") = 0",
            R"(openat(-100, "/etc/ld.so.cache", 0x80000) = 3)"};
        lines.insert(lines.end(), static_cast<std::size_t>(munmaps),
                     "munmap(0xfff1050000, 17059) = 0");
        lines.insert(lines.end(), static_cast<std::size_t>(getpids), "getpid() = 42");
        if (!own.empty()) {
            lines.push_back(own);
        }
        lines.push_back(probe);
        std::vector<Call> calls(lines.size());
        std::transform(lines.begin(), lines.end(), calls.begin(), parse_call);
        return calls;
    };
    const std::string reset_int =
        "rt_sigaction(2, {sa_handler=0, sa_mask=[2], "
        "sa_flags=0x14000000, sa_restorer=0x7f00}, NULL, 8) = 0";
    struct Row {
        const char *what;
        std::vector<int> control_munmaps;  // each trace's, going round
        std::vector<int> control_getpids;
        int munmaps;
        int getpids;
        std::vector<std::string> own;  // the launcher's calls of its own
        bool refused;
        std::size_t traces;  // of the control, that the judge takes
    };
    const std::vector<Row> rows = {
        {"the control's first trace shows as many", {3, 2}, {0}, 3, 0, {reset_int}, false, 1},
        {"the control's second trace shows as many", {2, 3}, {0}, 3, 0, {reset_int}, false, 2},
        {"the control shows as many once in four", {2, 2, 2, 3}, {0}, 3, 0, {}, false, 4},
        {"the launcher makes fewer", {3}, {0}, 2, 0, {}, false, 1},
        {"a call that the control makes in some starts", {2}, {0, 1}, 2, 1, {}, false, 2},
        {"an munmap more than the control's most", {2, 3}, {0}, 4, 0, {}, true, 12},
        {"an munmap more, against a control that never varies", {2}, {0}, 3, 0, {}, true, 12},
        {"a getpid of its own", {2, 3}, {0}, 3, 1, {}, true, 12},
        {"a getpid more than the control's most", {2}, {0, 1}, 2, 2, {}, true, 12},
        {"SIGINT set twice", {2, 3}, {0}, 3, 0, {reset_int, reset_int}, true, 12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Call> launcher = start("/r/run", row.munmaps, row.getpids, "");
        launcher.pop_back();
        std::transform(row.own.begin(), row.own.end(), std::back_inserter(launcher), parse_call);
        launcher.push_back(parse_call(probe));
        std::size_t given = 0;
        auto next_control = [&] {
            const std::size_t i = given++;
            return start("/r/exec_control", row.control_munmaps[i % row.control_munmaps.size()],
                         row.control_getpids[i % row.control_getpids.size()], "");
        };
        std::vector<std::vector<Call>> controls;
        const std::vector<Refusal> refused = judged(launcher, next_control, "glibc", controls);
        EXPECT_EQ(controls.size(), row.traces) << "the traces of the control that were taken";
        // The call refused is the launcher's last before the command.
        std::vector<std::string> lines(refused.size());
        std::transform(refused.begin(), refused.end(), lines.begin(),
                       [](const Refusal &r) { return r.line; });
        EXPECT_EQ(lines, row.refused ? std::vector<std::string>{launcher[launcher.size() - 2].line}
                                     : std::vector<std::string>{});
    }
}

}  // namespace
