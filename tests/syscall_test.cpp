// What the launcher does, as the kernel sees it: every system call that it
// makes from its own exec to the command's exec (or to its exit, when there
// is no command to start), traced by strace and checked against the calls
// that change nothing that the command inherits. launcher_test compares
// what the command receives, attribute by attribute; this catches what no
// list of attributes names (a timer, a CPU mask, a scheduling policy ...),
// since any call that is not allowed fails the case and is named.
//
// Linux only; skipped where strace is missing or may not trace, and for the
// sanitizer build, whose run time makes calls of its own.

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "launcher_fixture.hpp"

namespace {

using harness::Outcome;
using harness::Start;

// One line of strace's output: name(arg, arg, ...) = result.
struct Call {
    std::string name;
    std::vector<std::string> args;  // as strace wrote them, numbers raw (-X raw)
    std::string result;             // "" for the exec that strace detached at
    std::string line;
};

// The arguments between the outer parentheses, split at the commas that
// are outside quotes, brackets and braces.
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
    // name(args) = result, where strace pads the " = " to a column, or
    // name(args <detached ...> at the exec that strace lets go. The args
    // end at the last ") =" that is followed by a blank or by nothing.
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

// The action that rt_sigaction sets, from strace's "{sa_handler=H, ...}".
std::string handler(const Call &call) {
    if (call.args.size() < 2 || call.args[1].rfind("{sa_handler=", 0) != 0) {
        return "";
    }
    const std::string &act = call.args[1];
    return act.substr(12, act.find_first_of(",}") - 12);
}

// A vector as strace prints it, "[a, b, ...]": its entries, each as strace
// wrote it (a string quoted, its bytes escaped).
std::vector<std::string> entries(const std::string &vector) {
    if (vector.size() < 2 || vector.front() != '[' || vector.back() != ']') {
        return {"(not a vector: " + vector + ")"};
    }
    return split_args(vector.substr(1, vector.size() - 2));
}

std::string in_quotes(const std::string &text) {
    return "\"" + text + "\"";
}

// What a call may do here, and why that changes nothing that the command
// inherits. A call is allowed where some rule of its name, for this build,
// says yes.
struct State {
    std::set<std::string> opened;  // descriptors that the launcher opened
    bool start_failed = false;     // the last execve has failed: no command

    // What each execve must be made of, from the launcher's own execve and
    // as strace prints it: the words that the launcher was given, the
    // environment that it received, and the directories of its search
    // (PATH's entries, or the C library's own list when PATH is unset).
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::vector<std::string> dirs;
    bool guarded = false;      // a path that begins with - or + goes as ./path
    std::size_t next_dir = 0;  // the first entry that a try may still use
    bool word_tried = false;   // a word with a slash is tried once
    std::string enoexec;       // the last execve's path, if it failed with ENOEXEC
};

// The state of a trace that begins with the launcher's own execve.
State context(const Call &own, const std::string &build) {
    State s;
    if (own.name != "execve" || own.args.size() != 3) {
        return s;
    }
    s.words = entries(own.args[1]);
    if (!s.words.empty()) {
        s.words.erase(s.words.begin());  // the launcher's own name
    }
    s.env = entries(own.args[2]);
    const bool musl = build == "musl";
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

// Whether PATH, as the next try of the search for the words, may be the
// path of an execve: the word itself when it holds a slash, once; else the
// word in an entry of PATH after those tried so far (the bare word for an
// empty entry). The musl build puts "./" before a path that begins with a
// dash or a plus.
bool next_try(const std::string &path, State &s) {
    const std::string word = s.words[0].substr(1, s.words[0].size() - 2);
    auto as_tried = [&s](const std::string &p) {
        return in_quotes(s.guarded && !p.empty() && (p[0] == '-' || p[0] == '+') ? "./" + p : p);
    };
    if (word.find('/') != std::string::npos) {
        if (s.word_tried || path != as_tried(word)) {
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

// An execve that the search for the words may make, with the environment
// that the launcher received: a try of the search, with the words as its
// vector; or, right after a try that failed with ENOEXEC, /bin/sh with that
// path as the file to run and the words after the first.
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

// The CPU of the launcher under test, by Debian's name for it: the suite's
// own, but for the i686 build, which is i386 wherever the suite runs. The
// same job takes calls of other names on other CPUs (access or faccessat,
// mmap or mmap2), and each C library sets its thread pointer its own way.
std::string launcher_cpu() {
    if (harness::launcher_variant() == "i686") {
        return "i386";
    }
#if defined(__x86_64__)
    return "amd64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
    return "armhf";
#elif defined(__arm__)
    return "armel";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64el";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__s390x__)
    return "s390x";
#else
    return "another CPU";
#endif
}

// The CPUs whose calls are written below, each checked by a run there on
// the CPU's own kernel. Elsewhere the case skips: an unchecked rule would
// pass or fail on a guess.
bool written_for(const std::string &cpu) {
    static const std::set<std::string> cpus = {"amd64", "arm64", "armhf", "i386", "s390x"};
    return cpus.count(cpu) == 1;
}

struct Rule {
    const char *name;
    std::set<std::string> builds;  // empty: every build
    const char *why;
    std::function<bool(const Call &, State &)> allows;
    std::set<std::string> cpus{};  // empty: every CPU
};

bool always(const Call & /*call*/, State & /*state*/) {
    return true;
}

bool on_own_file(const Call &call, State &state) {
    return !call.args.empty() && state.opened.count(call.args[0]) == 1;
}

const std::vector<Rule> &rules() {
    // The builds by their C library and its linking.
    static const std::set<std::string> kGlibc = {"default", "static", "i686"};
    static const std::set<std::string> kDynamic = {"default", "i686"};
    static const std::vector<Rule> all = {
        {"execve",
         {},
         "a try of the search for the words: the word with a slash, or in the next entries of "
         "PATH, each once and in order, with the words as its vector; or /bin/sh after a try "
         "that failed with ENOEXEC, given that path and the words after the first; with the "
         "environment received, always",
         a_try_of_the_search},
        {"brk", kGlibc, "the launcher's own heap, which an exec discards", always},
        {"mmap", {}, "the launcher's own memory, which an exec discards", always},
        {"mmap2",
         {},
         "the launcher's own memory, which an exec discards",
         always,
         {"i386", "armhf"}},
        {"munmap", {}, "the launcher's own memory, which an exec discards", always},
        {"mprotect", kGlibc, "the launcher's own memory, which an exec discards", always},
        {"access",
         kDynamic,
         "the dynamic loader asks for a preload list: a question only",
         [](const Call &c, State &) {
             return !c.args.empty() && c.args[0] == "\"/etc/ld.so.preload\"";
         },
         {"amd64", "armhf", "i386", "s390x"}},
        // arm64 has no access call: the same question, from the working
        // directory (AT_FDCWD).
        {"faccessat",
         kDynamic,
         "the dynamic loader asks for a preload list: a question only",
         [](const Call &c, State &) {
             return c.args.size() >= 2 && c.args[0] == "-100" &&
                    c.args[1] == "\"/etc/ld.so.preload\"";
         },
         {"arm64"}},
        {"openat", kDynamic,
         "the dynamic loader opens its cache and the C library, to read, and closes them",
         [](const Call &c, State &s) {
             // O_ACCMODE bits clear: read only. The descriptor must be closed
             // before the exec, which is checked at the end.
             if (c.args.size() < 3 || (std::stoul(c.args[2], nullptr, 0) & 3U) != 0) {
                 return false;
             }
             if (!failed(c)) {
                 s.opened.insert(c.result);
             }
             return true;
         }},
        {"read", kDynamic, "reads a file that the launcher opened", on_own_file},
        {"pread64", kDynamic, "reads a file that the launcher opened", on_own_file},
        {"newfstatat", kDynamic, "asks about a file that the launcher opened", on_own_file},
        {"statx",
         kDynamic,
         "asks about a file that the launcher opened",
         on_own_file,
         {"i386", "armhf"}},
        {"close", kDynamic, "closes a file that the launcher opened, and no other",
         [](const Call &c, State &s) {
             return on_own_file(c, s) && s.opened.erase(c.args[0]) == 1;
         }},
        // The thread pointer: x86-64's by arch_prctl, x86's by a TLS
        // descriptor, 32-bit arm's by its own call; arm64 and s390x set it
        // in a register of their own, with no call.
        {"arch_prctl",
         {"default", "static", "musl"},
         "sets the thread pointer (ARCH_SET_FS), which an exec resets",
         [](const Call &c, State &) { return !c.args.empty() && c.args[0] == "0x1002"; },
         {"amd64"}},
        {"set_thread_area",
         {"i686"},
         "sets the thread pointer, which an exec resets",
         always,
         {"i386"}},
        {"set_tls", {}, "sets the thread pointer, which an exec resets", always, {"armhf"}},
        {"set_tid_address",
         {},
         "the thread's own clear-on-exit address, which an exec resets",
         always},
        {"set_robust_list", kGlibc, "the thread's robust futex list, which an exec resets", always},
        {"rseq", kGlibc, "registers the thread's restartable sequences; an exec unregisters them",
         always},
        {"prlimit64",
         {"default", "static"},
         "reads a resource limit and sets none",
         [](const Call &c, State &) {
             return c.args.size() == 4 && c.args[0] == "0" && c.args[2] == "NULL";
         }},
        {"ugetrlimit", kGlibc, "reads a resource limit", always, {"i386", "armhf"}},
        {"readlink",
         {"static"},
         "the static C library reads its own path",
         [](const Call &c, State &) {
             return !c.args.empty() && c.args[0] == "\"/proc/self/exe\"";
         }},
        {"getrandom", {"static"}, "random bytes for the C library's own use: a read", always},
        {"rt_sigaction",
         {},
         "SIGINT and SIGQUIT to their default action: the launcher's job",
         [](const Call &c, State &s) {
             return !s.start_failed && !c.args.empty() && (c.args[0] == "2" || c.args[0] == "3") &&
                    handler(c) == "0";
         }},
        {"rt_sigaction",
         {},
         "SIGPIPE ignored once the start has failed: no command inherits it then",
         [](const Call &c, State &s) {
             return s.start_failed && !c.args.empty() && c.args[0] == "13" && handler(c) == "0x1";
         }},
        {"writev",
         {},
         "the one line of a failed start, on standard error, in one call",
         [](const Call &c, State &s) {
             return s.start_failed && !c.args.empty() && c.args[0] == "2";
         }},
        {"exit_group", {}, "the end of a start that failed, or that had no command", always},
    };
    return all;
}

bool applies(const Rule &rule, const std::string &name, const std::string &build,
             const std::string &cpu) {
    return name == rule.name && (rule.builds.empty() || rule.builds.count(build) == 1) &&
           (rule.cpus.empty() || rule.cpus.count(cpu) == 1);
}

// Whether some rule of the call's name, for this build and CPU, allows it.
bool allowed(const Call &call, State &state, const std::string &build,
             const std::string &cpu = launcher_cpu()) {
    return std::any_of(rules().begin(), rules().end(), [&](const Rule &rule) {
        return applies(rule, call.name, build, cpu) && rule.allows(call, state);
    });
}

// What the rules of a call's name allow, for the message of a refusal.
std::string allowances(const std::string &name, const std::string &build) {
    std::string text;
    for (const Rule &rule : rules()) {
        if (applies(rule, name, build, launcher_cpu())) {
            text += std::string(text.empty() ? "" : "; ") + rule.why;
        }
    }
    return text.empty() ? "no call of that name, for this build on " + launcher_cpu()
                        : "only as: " + text;
}

// e_machine's CPUs that a kernel of another runs as its own: x86 on
// x86-64, 32-bit arm on arm64.
bool runs_natively_under(int launcher, int tracer) {
    return launcher == tracer || (tracer == 62 && launcher == 3) ||
           (tracer == 183 && launcher == 40);
}

class Syscalls : public Launcher {
protected:
    // The launcher's calls when started with these words: from its own
    // execve to the command's, which strace detaches at (-b execve), or to
    // its exit. Empty, with why_not set, where strace cannot.
    std::vector<Call> trace(const std::vector<std::string> &words, std::string &why_not) {
        const std::string file = dir_.path() + "/trace";
        Start s = through(words);
        s.program = strace_;
        // -v and an -s above the longest string: every entry of each vector,
        // whole.
        s.argv = {"strace", "-b",          "execve", "-X",     "raw", "-qq", "-v",
                  "-e",     "signal=none", "-s",     "131072", "-o",  file,  harness::launcher()};
        s.argv.insert(s.argv.end(), words.begin(), words.end());
        Outcome o = harness::start(s);
        std::ifstream in(file);
        std::string line;
        std::vector<Call> calls;
        while (std::getline(in, line)) {
            calls.push_back(parse_call(line));
        }
        if (calls.empty() || calls[0].name != "execve" || failed(calls[0])) {
            why_not = "strace could not trace the launcher here: " + o.err;
            return {};
        }
        return calls;
    }

    void SetUp() override {
        Launcher::SetUp();
#ifndef __linux__
        GTEST_SKIP() << "the calls traced and allowed here are Linux's";
#endif
        if (harness::launcher_variant() == "sanitized") {
            GTEST_SKIP() << "a sanitizer's run time makes system calls of its own";
        }
        strace_ = harness::find_on_path("strace");
        if (strace_.empty()) {
            GTEST_SKIP() << "strace is not installed (Debian: strace)";
        }
        // A launcher for another CPU runs under an emulator (binfmt_misc),
        // whose own calls are what strace would see.
        const int tracer = harness::elf_machine(strace_);
        const int launcher = harness::elf_machine(harness::launcher());
        if (tracer != 0 && launcher != 0 && !runs_natively_under(launcher, tracer)) {
            GTEST_SKIP() << "strace here (ELF machine " << tracer
                         << ") is for another CPU than the launcher (ELF machine " << launcher
                         << "): it would trace the emulator that runs the launcher";
        }
        if (!written_for(launcher_cpu())) {
            GTEST_SKIP() << "the launcher's calls on " << launcher_cpu()
                         << " are not written here, only for amd64, arm64, armhf, i386 and "
                            "s390x, each checked on its own kernel";
        }
    }

    std::string strace_;
};

// Each case: a start, and for the musl build, whose start-up is two calls,
// the exact list of the launcher's calls.
TEST_F(Syscalls, TheLauncherMakesOnlyCallsThatChangeNothingTheCommandInherits) {
    // musl sets the thread pointer by a call on x86-64 and 32-bit arm
    // alone, and maps memory by mmap2 on a 32-bit CPU.
    const std::string cpu = launcher_cpu();
    std::vector<std::string> musl_start = {"set_tid_address", "rt_sigaction", "rt_sigaction"};
    if (cpu == "amd64" || cpu == "armhf") {
        musl_start.insert(musl_start.begin(), cpu == "amd64" ? "arch_prctl" : "set_tls");
    }
    const std::string mmap = cpu == "armhf" ? "mmap2" : "mmap";
    struct Case {
        const char *name;
        std::vector<std::string> words;
        std::string path;               // PATH, or "" for the fixture's
        std::string command;            // the execve that strace detached at, or ""
        std::vector<std::string> musl;  // after musl_start
    };
    const std::vector<Case> cases = {
        {"a command found on PATH", {"probe", "arg"}, "", bin_ + "/probe", {"execve"}},
        {"a command found by its path", {bin_ + "/probe"}, "", bin_ + "/probe", {"execve"}},
        {"a command not found",
         {"no-such-command", "arg"},
         "",
         "",
         {"execve", "execve", "execve", "rt_sigaction", "writev", "exit_group"}},
        {"no command word", {}, "", "", {"exit_group"}},
        {"a script without a #! line",
         {"script", "arg"},
         "",
         "/bin/sh",
         {"execve", mmap, "execve"}},
        {"the shell itself, by its path", {"/bin/sh", "-c", ":"}, "", "/bin/sh", {"execve"}},
        {"an option-like word through an empty entry of PATH",
         {"-probe", "-x"},
         ":" + bin_,
         bin_ + "/-probe",
         {mmap, "execve", "munmap", "execve"}},
    };
    const std::string build = harness::launcher_variant();
    const std::string fixture_path = env_[0];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_[0] = c.path.empty() ? fixture_path : "PATH=" + c.path;
        std::string why_not;
        const std::vector<Call> calls = trace(c.words, why_not);
        if (!why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        ASSERT_GE(calls.size(), 2U);

        // The start has failed after the last execve, if that failed too.
        std::size_t last_exec = calls.size();
        for (std::size_t i = 1; i < calls.size(); ++i) {
            if (calls[i].name == "execve") {
                last_exec = i;
            }
        }
        const bool ends_failed = last_exec < calls.size() && failed(calls[last_exec]);
        // What each execve must be, from the launcher's own.
        State state = context(calls[0], build);
        std::vector<std::string> names;
        for (std::size_t i = 1; i < calls.size(); ++i) {
            const Call &call = calls[i];
            names.push_back(call.name);
            state.start_failed = ends_failed && i > last_exec;
            EXPECT_TRUE(allowed(call, state, build))
                << "a call that is not allowed for the " << build << " build: " << call.line
                << "\n(allowed " << allowances(call.name, build) << ")";
        }
        EXPECT_EQ(state.opened, std::set<std::string>{})
            << "descriptors that the launcher opened and left open for the command";
        const Call &last = calls.back();
        const std::string detached =
            last.name == "execve" && last.result.empty() && !last.args.empty() ? last.args[0] : "";
        EXPECT_EQ(detached, c.command.empty() ? "" : in_quotes(c.command))
            << "the execve at which the command started, if any";
        if (build == "musl") {
            std::vector<std::string> expected = musl_start;
            expected.insert(expected.end(), c.musl.begin(), c.musl.end());
            EXPECT_EQ(names, expected);
        }
    }
}

// The check itself: each rule that takes arguments refuses a call outside
// them, and a call of no rule is refused. Each row is a trace: the
// launcher's own execve (the words, PATH and the environment received),
// the calls before, which are allowed, and the call that must be refused.
TEST(SyscallRules, RefuseWhatChangesTheProcess) {
    const std::string env = R"(["PATH=/a:/b", "HOME=/h"])";
    const std::string own = R"(execve("/r/run", ["/r/run", "probe", "arg"], )" + env + ") = 0";
    auto exec = [&env](const std::string &path, const std::string &argv,
                       const std::string &result) {
        return "execve(\"" + path + "\", " + argv + ", " + env + ") = " + result;
    };
    const std::string probe_argv = R"(["probe", "arg"])";
    const std::string enoent = "-1 ENOENT (No such file or directory)";
    const std::string enoexec = "-1 ENOEXEC (Exec format error)";
    struct Row {
        std::string build;
        std::vector<std::string> before;
        std::string line;
        std::string launcher{};  // its own execve, when not own
        std::string cpu{};       // the CPU whose rules are asked, when not the launcher's
    };
    const std::vector<Row> rows = {
        {"default", {}, "alarm(3600) = 0"},
        {"default",
         {},
         "setitimer(0, {it_interval={tv_sec=0, tv_usec=0}, it_value={tv_sec=3600, tv_usec=0}}, "
         "NULL) = 0"},
        {"default", {}, "sched_setaffinity(0, 128, [0]) = 0"},
        {"default",
         {},
         "rt_sigaction(13, {sa_handler=0x1, sa_mask=[], sa_flags=0x4000000}, NULL, 8) = 0"},
        {"default",
         {},
         "rt_sigaction(2, {sa_handler=0x1, sa_mask=[], sa_flags=0x4000000}, NULL, 8) = 0"},
        {"default", {}, "prlimit64(0, 0x7, {rlim_cur=200, rlim_max=400}, NULL) = 0"},
        {"default", {}, "openat(-100, \"/tmp/log\", 0x441) = 3"},
        {"default", {}, "close(0) = 0"},
        {"default", {}, "write(2, \"x\", 1) = 1"},
        {"musl", {}, "brk(NULL) = 0x1000"},
        {"musl", {}, "set_robust_list(0x7f00, 24) = 0"},
        // A call of one CPU's on another, where it is no call of the kind.
        {"default", {}, R"(access("/etc/ld.so.preload", 0x4) = -1 ENOENT)", "", "arm64"},
        {"default", {}, R"(faccessat(-100, "/etc/ld.so.preload", 0x4) = -1 ENOENT)", "", "amd64"},
        {"musl", {}, "arch_prctl(0x1002, 0x4000) = 0", "", "arm64"},
        {"default", {}, "set_tls(0xb6f152c0) = 0", "", "amd64"},
        {"default", {}, R"(faccessat(3, "/etc/ld.so.preload", 0x4) = -1 ENOENT)", "", "arm64"},
        // An exec of another program, which then starts the command.
        {"default",
         {},
         R"(execve("/usr/bin/setarch", ["setarch", "-R", "/r/run", "probe", "arg"], )" + env +
             " <detached ...>"},
        // A changed vector.
        {"default", {}, exec("/a/probe", R"(["probe", "arg", "more"])", "0")},
        {"default", {}, exec("/a/probe", R"(["/a/probe", "arg"])", "0")},
        // A changed environment.
        {"default",
         {},
         R"(execve("/a/probe", ["probe", "arg"], ["PATH=/a:/b", "HOME=/h", "LD_PRELOAD=/x.so"]))"
         " = 0"},
        {"default", {}, R"(execve("/a/probe", ["probe", "arg"], ["PATH=/a:/b"]) = 0)"},
        // A PATH entry tried twice, or out of order; a directory not on PATH.
        {"default", {exec("/a/probe", probe_argv, enoent)}, exec("/a/probe", probe_argv, "0")},
        {"default", {exec("/b/probe", probe_argv, enoent)}, exec("/a/probe", probe_argv, "0")},
        {"default", {}, exec("/c/probe", probe_argv, "0")},
        // The shell, but not right after a try that failed with ENOEXEC, or
        // given another file or vector.
        {"default",
         {exec("/a/probe", probe_argv, enoent)},
         exec("/bin/sh", R"(["/bin/sh", "/a/probe", "arg"])", "0")},
        {"default",
         {exec("/a/probe", probe_argv, enoexec)},
         exec("/bin/sh", R"(["/bin/sh", "/b/probe", "arg"])", "0")},
        {"default",
         {exec("/a/probe", probe_argv, enoexec)},
         exec("/bin/sh", R"(["sh", "/a/probe", "arg"])", "0")},
        // With PATH unset, a directory that is not the C library's own.
        {"default",
         {},
         R"(execve("/usr/local/bin/probe", ["probe"], ["HOME=/h"]) = 0)",
         R"(execve("/r/run", ["/r/run", "probe"], ["HOME=/h"]) = 0)"},
        // A word with a slash, tried twice; and in the musl build, an
        // option-like path without the "./" before it.
        {"default",
         {R"(execve("/a/probe", ["/a/probe"], )" + env + ") = " + enoexec,
          R"(execve("/bin/sh", ["/bin/sh", "/a/probe"], )" + env + ") = " + enoent},
         R"(execve("/a/probe", ["/a/probe"], )" + env + ") = 0",
         R"(execve("/r/run", ["/r/run", "/a/probe"], )" + env + ") = 0"},
        {"musl",
         {},
         R"(execve("-c", ["-c"], ["PATH=:/b"]) = 0)",
         R"(execve("/r/run", ["/r/run", "-c"], ["PATH=:/b"]) = 0)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        const std::string cpu = row.cpu.empty() ? launcher_cpu() : row.cpu;
        State state = context(parse_call(row.launcher.empty() ? own : row.launcher), row.build);
        for (const std::string &line : row.before) {
            ASSERT_TRUE(allowed(parse_call(line), state, row.build, cpu)) << "before it: " << line;
        }
        EXPECT_FALSE(allowed(parse_call(row.line), state, row.build, cpu));
    }
}

}  // namespace
