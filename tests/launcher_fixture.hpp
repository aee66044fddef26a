// The world that the launcher's cases start it in. The cases have a
// directory of their own, with a PATH of their own, and an environment of
// their own.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

// A script with no "#!" line. It shows what the shell was given to run,
// and with which arguments, as "$0|arg1|arg2|...".
constexpr const char *kShowArgs = "printf '%s|' \"$0\" \"$@\"\n";

// The one line of a failed start.
inline std::string not_found(const std::string &word) {
    return word + ": Command not found\n";
}

// A descriptor that is closed when the case ends, however it ends.
struct Descriptor {
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0) {
            (void)close(fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// Every signal whose action can be set, up to the last real-time one: not
// SIGKILL and SIGSTOP, nor a number that the C library keeps for itself
// (glibc's 32 and 33), whose action it does not let anyone read or set.
inline std::vector<int> every_signal() {
    std::vector<int> all;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        struct sigaction now {};
        if (sig != SIGKILL && sig != SIGSTOP && sigaction(sig, nullptr, &now) == 0) {
            all.push_back(sig);
        }
    }
    return all;
}

// The cases' own PATH. Its bin/ holds the probe under two names, a file
// that may not be executed, a directory, and a script with no "#!" line.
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
        dir_.write("bin/script", std::string(kShowArgs) + "exit 7\n", 0755);
        dir_.link("script", "bin/-script");
        // What a login shell would print, had one been started.
        dir_.write(".profile", "echo profile-read\n", 0644);
        env_ = {"PATH=" + bin_ + ":/usr/bin:/bin", "HOME=" + dir_.path(), "RUN_TEST_MARK=a b\tc",
                "LC_ALL=C"};
#ifdef __CYGWIN__
        // Cygwin adds these two to a child's environment when its caller
        // leaves them out. They are given here, from the test's own
        // environment, so that the command's environment is still exactly
        // this one.
        for (const char *name : {"SYSTEMROOT", "WINDIR"}) {
            if (const char *value = getenv(name)) {
                env_.push_back(std::string(name) + "=" + value);
            }
        }
#endif
    }

    // The launcher, started with these words after its own name.
    harness::Start through(const std::vector<std::string> &words) const {
        harness::Start s = harness::through_launcher(words, env_);
        s.cwd = work_;
        return s;
    }

    // This is said with every failure. A launcher of another build fails the
    // cases of the search and of the system calls, and not every build can
    // be told apart by its file.
    const ::testing::ScopedTrace taken_for_{__FILE__, __LINE__, harness::launcher_taken_for()};
    harness::TempDir dir_;
    std::string bin_;
    std::string work_;
    std::vector<std::string> env_;
};
