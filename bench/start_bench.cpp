// start_bench: what it costs to start a trivial program through the
// launcher, against starting it directly and through GNU env.
//
//   start_bench [benchmark flags] [--starts=N] [--rounds=N] NAME=LAUNCHER...
//
// Each start runs /bin/true: directly, through each LAUNCHER given, and
// through "env --default-signal=INT,QUIT". Google Benchmark times N single
// starts of each (1000 by default), the starts of all of them interleaved at
// random, and reports the median; then perf stat, where the machine lets it count, counts the
// user-space instructions of the started process tree (the launcher and
// /bin/true), in N rounds (10 by default) of 20 starts that take every
// subject in turn. Both are printed
// beside their ratio to the direct start, and the instructions also as what
// each adds to it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "exec_vector.hpp"

// POSIX has the program declare it; glibc's <unistd.h> also does, for _GNU_SOURCE.
extern char **environ;  // NOLINT(readability-redundant-declaration)

namespace {

constexpr const char *kTrue = "/bin/true";

struct Subject {
    std::string name;
    std::vector<std::string> argv;
};

// Starts argv with stdout and stderr sent to /dev/null (or stderr to the
// given descriptor) and waits; true when it exits 0.
bool start(std::vector<char *> &argv, int err_fd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (err_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, err_fd, STDERR_FILENO);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps the median that Google Benchmark computed for each subject, and
// shows the aggregates as the console reporter does.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;  // microseconds
};

// User-space instructions per start, averaged by perf over `repeat` starts;
// nothing where perf is missing or cannot count them here.
std::optional<double> instructions(const Subject &s, int repeat) {
    std::vector<std::string> words = {
        "perf", "stat", "-x,", "-e", "instructions:u", "-r", std::to_string(repeat), "--"};
    words.insert(words.end(), s.argv.begin(), s.argv.end());
    std::vector<char *> argv = exec_vector(words);
    std::FILE *out = std::tmpfile();
    if (out == nullptr || !start(argv, fileno(out))) {
        if (out != nullptr) {
            (void)std::fclose(out);
        }
        return std::nullopt;
    }
    std::rewind(out);
    char line[512];
    std::optional<double> count;
    while (std::fgets(line, sizeof line, out) != nullptr) {
        if (std::strstr(line, "instructions") != nullptr && line[0] >= '0' && line[0] <= '9') {
            count = std::strtod(line, nullptr);
        }
    }
    (void)std::fclose(out);
    return count;
}

// One start an iteration, timed by Google Benchmark.
void time_starts(benchmark::State &state, const std::vector<std::string> &words) {
    std::vector<char *> argv = exec_vector(words);
    while (state.KeepRunning()) {
        if (!start(argv)) {
            state.SkipWithError("the start did not exit 0");
            break;
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Interleave by default, so that the subjects share whatever the
    // machine does meanwhile; flags given on the command line come later
    // and win.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    int rounds = 10;
    int starts = 1000;
    std::vector<Subject> subjects = {{"direct", {kTrue}}};
    for (int i = 1; i < n; ++i) {
        std::string a = args[static_cast<std::size_t>(i)];
        if (a.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, static_cast<int>(std::strtol(a.c_str() + 9, nullptr, 10)));
            continue;
        }
        if (a.rfind("--starts=", 0) == 0) {
            starts = std::max(1, static_cast<int>(std::strtol(a.c_str() + 9, nullptr, 10)));
            continue;
        }
        std::size_t eq = a.find('=');
        if (eq == std::string::npos || a[0] == '-') {
            (void)std::fprintf(stderr, "start_bench: not NAME=LAUNCHER: %s\n", a.c_str());
            return 2;
        }
        subjects.push_back({a.substr(0, eq), {a.substr(eq + 1), kTrue}});
    }
    subjects.push_back({"env", {"env", "--default-signal=INT,QUIT", kTrue}});

    for (const Subject &s : subjects) {
        benchmark::RegisterBenchmark(s.name.c_str(), time_starts, s.argv)
            ->Iterations(1)
            ->Repetitions(starts)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::map<std::string, std::vector<double>> counts;
    for (int r = 0; r < rounds; ++r) {
        for (const Subject &s : subjects) {
            if (std::optional<double> c = instructions(s, 20)) {
                counts[s.name].push_back(*c);
            }
        }
    }

    std::printf(
        "\nPer start of %s; wall: median of single starts; instructions: user space, "
        "median of %d rounds of 20\n\n",
        kTrue, rounds);
    std::printf("%-10s %12s %8s %14s %8s %12s\n", "start", "wall us", "x direct", "instructions",
                "x direct", "added");
    const double wall0 = reporter.medians["direct"];
    const bool counted = counts["direct"].size() == static_cast<std::size_t>(rounds);
    const double ins0 = counted ? median(counts["direct"]) : 0;
    std::map<std::string, double> added;
    for (const Subject &s : subjects) {
        double wall = reporter.medians[s.name];
        std::printf("%-10s %12.1f %8.2f", s.name.c_str(), wall, wall / wall0);
        if (counted && counts[s.name].size() == static_cast<std::size_t>(rounds)) {
            double ins = median(counts[s.name]);
            added[s.name] = ins - ins0;
            std::printf(" %14.0f %8.2f %12.0f\n", ins, ins / ins0, ins - ins0);
        } else {
            std::printf(" %14s %8s %12s\n", "-", "-", "-");
        }
    }
    if (!counted) {
        std::printf("\nperf stat could not count user-space instructions here.\n");
    }

    // The launcher's targets, where this run has what they are about.
    std::printf("\n");
    if (added.count("release") != 0 && added.count("env") != 0) {
        double share = added["release"] / added["env"];
        std::printf(
            "release adds %.1f%% of the instructions that env adds (target: at most 40%%): %s\n",
            100 * share, share <= 0.40 ? "met" : "NOT MET");
    }
    if (added.count("musl") != 0) {
        std::printf("musl adds %.0f instructions (target: at most 5000): %s\n", added["musl"],
                    added["musl"] <= 5000 ? "met" : "NOT MET");
    }
    if (reporter.medians.count("musl") != 0) {
        double ratio = reporter.medians["musl"] / wall0;
        std::printf(
            "musl takes %.2fx the wall time of the direct start (target: at most 1.25x): %s\n",
            ratio, ratio <= 1.25 ? "met" : "NOT MET");
    }
    return 0;
}
