// The launcher under the shells that scripts really run. A background job of
// a non-interactive shell starts with SIGINT and SIGQUIT ignored. A job that
// is started through the launcher can be interrupted and quit again.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using harness::Outcome;
using harness::Start;

struct Shell {
    const char *name;
    const char *program;    // The shell, looked up along PATH.
    const char *first_arg;  // An argument before "-c SCRIPT", or nullptr.
    int signal_base;        // The $? of a job killed by signal N is base + N.
};

// The job runs in the background, and sends its report to a file. Once it
// says that it is ready, it gets the signal under test and then SIGUSR1. The
// probe catches SIGUSR1, to end when the first signal has not ended it.
// (Linux delivers the lower-numbered of two pending signals first, so
// SIGUSR1 never overtakes SIGINT or SIGQUIT. A second fatal signal such as
// SIGTERM could overtake SIGQUIT, whose core dump action is taken later.)
// The shell then tells how the job ended, as the shell reports it.
//
// The job itself has no redirection, because yash runs a redirected
// background command in a subshell of its own, and $! would name the
// subshell.
constexpr const char *kScript = R"(
exec 3>&1 >"$REPORT"
"$@" &
pid=$!
read ready < "$READY"
kill -"$SIG" "$pid"
kill -USR1 "$pid" 2>/dev/null
wait "$pid"
echo "status $?" >&3
)";

void PrintTo(const Shell &shell, std::ostream *os) {
    *os << shell.name;
}

class ShellCaller : public ::testing::TestWithParam<std::tuple<Shell, int>> {
protected:
    // Runs the job under the shell. Returns the status line that the shell
    // printed, and the job's report.
    std::pair<std::string, harness::Report> job(const std::string &shell_path,
                                                const std::vector<std::string> &words) {
        const Shell &shell = std::get<0>(GetParam());
        const int sig = std::get<1>(GetParam());
        std::string ready = dir_.path() + "/ready";
        std::string report = dir_.path() + "/report";
        (void)unlink(ready.c_str());
        EXPECT_EQ(mkfifo(ready.c_str(), 0600), 0);

        Start s;
        s.program = shell_path;
        s.argv = {shell.program};
        if (shell.first_arg != nullptr) {
            s.argv.emplace_back(shell.first_arg);
        }
        s.argv.insert(s.argv.end(), {"-c", kScript, "sh"});
        s.argv.insert(s.argv.end(), words.begin(), words.end());
        s.env = {"PATH=/usr/bin:/bin", "READY=" + ready, "REPORT=" + report,
                 "SIG=" + std::string(sig == SIGINT ? "INT" : "QUIT"), "PROBE_READY=" + ready};
        s.own_group = true;
        Outcome o = harness::start(s);
        // Some shells tell of a job killed by a signal on stderr, such as
        // "Terminated".
        EXPECT_FALSE(o.timed_out) << "the job did not end in time; the shell said: " << o.err;
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        std::string status = o.out;
        while (!status.empty() && status.back() == '\n') {
            status.pop_back();
        }
        return {status, harness::parse(text.str())};
    }

    harness::TempDir dir_;
};

std::string status_line(const Shell &shell, int sig) {
    return "status " + std::to_string(shell.signal_base + sig);
}

TEST_P(ShellCaller, ABackgroundJobThroughTheLauncherDiesOfTheSignal) {
    const Shell &shell = std::get<0>(GetParam());
    const int sig = std::get<1>(GetParam());
    std::string path = harness::find_on_path(shell.program);
    if (path.empty()) {
        GTEST_SKIP() << shell.name << " is not installed";
    }

    // The control: when it is started bare, the job ignores the signal and
    // outlives it.
    auto [bare_status, bare] = job(path, {harness::probe()});
    if (bare.actions[sig] != "ignore") {
        GTEST_SKIP() << shell.name << " does not start background jobs with signal " << sig
                     << " ignored, so there is nothing for the launcher to mend";
    }
    EXPECT_TRUE(bare.survived);
    EXPECT_EQ(bare_status, "status 0");

    auto [status, r] = job(path, {harness::launcher(), harness::probe()});
    EXPECT_EQ(r.actions.count(sig), 0U)
        << "the job started with signal " << sig << " not at its default";
    EXPECT_FALSE(r.survived);
    EXPECT_EQ(status, status_line(shell, sig));
}

const Shell kShells[] = {
    {"dash", "dash", nullptr, 128},       {"bash", "bash", nullptr, 128},
    {"busybox sh", "busybox", "sh", 128}, {"mksh", "mksh", nullptr, 128},
    {"yash", "yash", nullptr, 384},
};

INSTANTIATE_TEST_SUITE_P(Shells, ShellCaller,
                         ::testing::Combine(::testing::ValuesIn(kShells),
                                            ::testing::Values(SIGINT, SIGQUIT)),
                         [](const ::testing::TestParamInfo<ShellCaller::ParamType> &param) {
                             std::string name = std::get<0>(param.param).program;
                             return name +
                                    (std::get<1>(param.param) == SIGINT ? "_SIGINT" : "_SIGQUIT");
                         });

}  // namespace
