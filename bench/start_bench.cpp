// This benchmark measures what it costs to start a trivial program through
// the launcher. It compares that with starting the program directly, through
// the floor (the least that a launcher can be: bench/floor.cpp), and through
// GNU env.
//
//   start_bench [benchmark flags] [--starts=N] [--rounds=N] [--stepcount=PATH]
//               [--more-variables=N:NAME] [--sweep=N] NAME=LAUNCHER...
//
// Each start runs /bin/true. It runs it directly, through each LAUNCHER
// given (floor= among them, where it was built), and through
// "env --default-signal=INT,QUIT". Each one gets start_bench's own
// environment. --more-variables adds one more subject, NAME+N. That is the
// launcher NAME with N more variables of 40 bytes each, before the
// environment's own, so that the cost of a variable becomes a figure.
// Google Benchmark times N single starts of each subject (1000 by default),
// with the starts of all of them interleaved at random, and reports the
// median. The page faults of each start come from wait4's resource usage,
// and the median is reported too.
// Then stepcount (PATH) counts the user-space instructions of one start of
// each subject, N rounds (3 by default), by single-stepping it. With
// --rounds=0 the counts are left out, and with --stepcount= and no PATH too,
// for where stepcount cannot be built. A failure of stepcount leaves them out
// too, with a line on standard error. For a launcher the count is of the
// instructions before its exec of /bin/true, which are its own. For the
// direct start it is the whole start of /bin/true. Wall time and page
// faults are printed beside their ratio to the direct start and to the
// floor.
// Last, the page faults are measured over a sweep of environments. Where the
// environment leaves the stack decides whether a page boundary falls inside
// what a start touches, so one environment can cost a fault more or less
// than the next. The sweep gives every subject one more variable, before
// the others: RUN_BENCH_PAD=, with a value of 0 bytes, then 128, and so on
// to 3,968, which is 32 sizes that step through a page. At each size, each
// subject makes N starts (--sweep=N, 200 by default; 0 leaves the sweep
// out), interleaved. The mean faults of each size less the floor's at that
// size are then given as their mean over the sizes, the least and the most.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "exec_vector.hpp"

// POSIX has the program declare it. The <unistd.h> of glibc also declares it,
// for _GNU_SOURCE.
extern char **environ;  // NOLINT(readability-redundant-declaration)

namespace {

constexpr const char *kTrue = "/bin/true";

struct Subject {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> more_env;  // before environ's own
};

struct Options {
    int starts = 1000;
    int rounds = 3;
    std::string stepcount = "stepcount";
    std::string more_of;  // --more-variables: the subject, and how many
    int more = 0;
    int sweep = 200;  // starts at each size of the sweep
    std::vector<Subject> subjects;
};

// This holds what one subject measured: single starts, and stepcount's rounds.
struct Figures {
    std::vector<double> faults;
    std::vector<double> before_exec;
    std::vector<double> total;
    std::vector<double> sweep;  // the mean faults at each size of the sweep
};

// The sweep's sizes of RUN_BENCH_PAD's value: 0 to 3,968 bytes, 32 of them.
constexpr int kSweepSizes = 32;
constexpr int kSweepStep = 128;

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This gives the environment that s is started with: its own variables, then
// environ.
std::vector<std::string> environment_of(const Subject &s) {
    std::vector<std::string> env = s.more_env;
    for (char **e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    return env;
}

// This starts argv with the environment envp, with stdout sent to the given
// descriptor (or /dev/null), and waits. It gives the page faults of the start,
// or nothing when the start did not exit 0.
std::optional<long> start(std::vector<char *> &argv, std::vector<char *> &envp, int out_fd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, out_fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage usage{};
    if (rc != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return usage.ru_minflt + usage.ru_majflt;
}

// Each iteration makes one start, and Google Benchmark times it.
void time_starts(benchmark::State &state, const Subject &s, Figures *figures) {
    std::vector<char *> argv = exec_vector(s.argv);
    const std::vector<std::string> env = environment_of(s);
    std::vector<char *> envp = exec_vector(env);
    while (state.KeepRunning()) {
        std::optional<long> faults = start(argv, envp);
        if (!faults) {
            state.SkipWithError("the start did not exit 0");
            break;
        }
        figures->faults.push_back(static_cast<double>(*faults));
    }
}

// This makes one start of s, stepped by stepcount, and appends its two
// counts.
bool count_steps(const std::string &stepcount, const Subject &s, Figures *figures) {
    std::vector<std::string> words = {stepcount};
    words.insert(words.end(), s.argv.begin(), s.argv.end());
    std::vector<char *> argv = exec_vector(words);
    const std::vector<std::string> env = environment_of(s);
    std::vector<char *> envp = exec_vector(env);
    std::FILE *out = std::tmpfile();
    bool ok = out != nullptr && start(argv, envp, fileno(out));
    double before = 0;
    double total = 0;
    char line[128];
    if (ok) {
        std::rewind(out);
        // "before-exec N total M"
        ok = std::fgets(line, sizeof line, out) != nullptr &&
             std::strncmp(line, "before-exec ", 12) == 0;
    }
    if (ok) {
        char *end = nullptr;
        before = std::strtod(line + 12, &end);
        ok = std::strncmp(end, " total ", 7) == 0;
        total = ok ? std::strtod(end + 7, nullptr) : 0;
    }
    if (out != nullptr) {
        (void)std::fclose(out);
    }
    if (ok) {
        figures->before_exec.push_back(before);
        figures->total.push_back(total);
    }
    return ok;
}

// This gives the median that Google Benchmark computed for each subject, in µs.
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
    std::map<std::string, double> medians;
};

// This reads the number after a flag's prefix. It is at least the given
// least value.
int number(const std::string &arg, std::size_t prefix, int least) {
    return std::max(least, static_cast<int>(std::strtol(arg.c_str() + prefix, nullptr, 10)));
}

// This reads the flags that are ours. Google Benchmark has taken its own
// already.
std::optional<Options> parse(const std::vector<char *> &args) {
    Options o;
    o.subjects.push_back({"direct", {kTrue}, {}});
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string a = args[i];
        if (a.rfind("--starts=", 0) == 0) {
            o.starts = number(a, 9, 1);
        } else if (a.rfind("--rounds=", 0) == 0) {
            o.rounds = number(a, 9, 0);
        } else if (a.rfind("--sweep=", 0) == 0) {
            o.sweep = number(a, 8, 0);
        } else if (a.rfind("--stepcount=", 0) == 0) {
            o.stepcount = a.substr(12);
        } else if (std::size_t colon = a.find(':');
                   a.rfind("--more-variables=", 0) == 0 && colon != std::string::npos) {
            o.more = number(a, 17, 1);
            o.more_of = a.substr(colon + 1);
        } else if (std::size_t eq = a.find('='); eq != std::string::npos && a[0] != '-') {
            o.subjects.push_back({a.substr(0, eq), {a.substr(eq + 1), kTrue}, {}});
        } else {
            (void)std::fprintf(stderr, "start_bench: not NAME=LAUNCHER: %s\n", a.c_str());
            return std::nullopt;
        }
    }
    if (!o.more_of.empty()) {
        auto of = std::find_if(o.subjects.begin(), o.subjects.end(),
                               [&](const Subject &s) { return s.name == o.more_of; });
        if (of == o.subjects.end()) {
            (void)std::fprintf(stderr, "start_bench: --more-variables: no subject %s\n",
                               o.more_of.c_str());
            return std::nullopt;
        }
        Subject more = *of;
        more.name += "+" + std::to_string(o.more);
        for (int i = 0; i < o.more; ++i) {
            // RUN_BENCH_MORE_NNN= and a value make 40 bytes with the NUL.
            char variable[48];
            (void)std::snprintf(variable, sizeof variable, "RUN_BENCH_MORE_%03d=%s", i,
                                "value-of-twenty-byte");
            more.more_env.emplace_back(variable);
        }
        o.subjects.push_back(more);
    }
    o.subjects.push_back({"env", {"env", "--default-signal=INT,QUIT", kTrue}, {}});
    return o;
}

// This gives a ratio to the base, as "  1.23", or "     -" where there is no
// base.
std::string ratio(double value, std::optional<double> base) {
    char text[32];
    if (!base || *base == 0) {
        (void)std::snprintf(text, sizeof text, "%7s", "-");
    } else {
        (void)std::snprintf(text, sizeof text, "%7.2f", value / *base);
    }
    return text;
}

// This runs the sweep (see the top of this file). It gives false where a
// start did not exit 0.
bool sweep(const Options &o, std::map<std::string, Figures> &figures) {
    for (int size = 0; size < kSweepSizes * kSweepStep; size += kSweepStep) {
        std::vector<std::vector<char *>> argvs;
        std::vector<std::vector<std::string>> envs;
        for (const Subject &s : o.subjects) {
            Subject padded = s;
            padded.more_env.insert(
                padded.more_env.begin(),
                "RUN_BENCH_PAD=" + std::string(static_cast<std::size_t>(size), 'x'));
            argvs.push_back(exec_vector(s.argv));
            envs.push_back(environment_of(padded));
        }
        std::vector<std::vector<char *>> envps(envs.size());
        std::transform(envs.begin(), envs.end(), envps.begin(),
                       [](const std::vector<std::string> &env) { return exec_vector(env); });
        std::vector<double> sums(o.subjects.size());
        for (int i = 0; i < o.sweep; ++i) {
            for (std::size_t j = 0; j < o.subjects.size(); ++j) {
                const std::optional<long> faults = start(argvs[j], envps[j]);
                if (!faults) {
                    (void)std::fprintf(stderr,
                                       "start_bench: a start of %s in the sweep did not exit 0\n",
                                       o.subjects[j].name.c_str());
                    return false;
                }
                sums[j] += static_cast<double>(*faults);
            }
        }
        for (std::size_t j = 0; j < o.subjects.size(); ++j) {
            figures[o.subjects[j].name].sweep.push_back(sums[j] / o.sweep);
        }
    }
    return true;
}

void print_sweep(const Options &o, const std::map<std::string, Figures> &figures) {
    std::printf(
        "\nPage faults over a sweep of %d environments: one more variable first, its value 0 "
        "to %d bytes in steps of %d, %d starts at each size. mean: of the sizes' means; "
        "+floor: each size's mean less the floor's there, their mean, least and most.\n\n",
        kSweepSizes, (kSweepSizes - 1) * kSweepStep, kSweepStep, o.sweep);
    std::printf("%-8s %7s %7s %7s %7s\n", "subject", "mean", "+floor", "least", "most");
    const bool floor = figures.count("floor") != 0;
    for (const Subject &s : o.subjects) {
        const std::vector<double> &mine = figures.at(s.name).sweep;
        double mean = 0;
        for (double m : mine) {
            mean += m;
        }
        std::printf("%-8s %7.2f", s.name.c_str(), mean / static_cast<double>(mine.size()));
        if (!floor) {
            std::printf(" %7s %7s %7s\n", "-", "-", "-");
            continue;
        }
        std::vector<double> over(mine.size());
        const std::vector<double> &floors = figures.at("floor").sweep;
        std::transform(mine.begin(), mine.end(), floors.begin(), over.begin(), std::minus<>());
        double sum = 0;
        for (double d : over) {
            sum += d;
        }
        std::printf(" %+7.2f %+7.2f %+7.2f\n", sum / static_cast<double>(over.size()),
                    *std::min_element(over.begin(), over.end()),
                    *std::max_element(over.begin(), over.end()));
    }
}

void print_table(const Options &o, const std::map<std::string, double> &wall,
                 const std::map<std::string, Figures> &figures) {
    auto base = [&](const char *name, auto figure) -> std::optional<double> {
        if (figures.count(name) == 0) {
            return std::nullopt;
        }
        return figure(name);
    };
    auto wall_of = [&](const std::string &n) { return wall.at(n); };
    auto faults_of = [&](const std::string &n) { return median(figures.at(n).faults); };
    const std::optional<double> floor_faults = base("floor", faults_of);

    std::printf(
        "\nPer start of %s. wall: median of %d single starts; faults: page faults, "
        "median; before exec: ",
        kTrue, o.starts);
    if (o.stepcount.empty()) {
        std::printf(
            "not counted here (--rounds=0, no stepcount, or it failed, as said above).\n\n");
    } else {
        std::printf(
            "user-space instructions before the exec of %s, median of %d rounds. %s "
            "alone runs %.0f.\n\n",
            kTrue, o.rounds, kTrue, median(figures.at("direct").total));
    }
    std::printf("%-8s %9s %7s %7s %7s %7s %7s %7s %12s\n", "subject", "wall us", "x dir", "x floor",
                "faults", "x dir", "x floor", "+floor", "before exec");
    for (const Subject &s : o.subjects) {
        const double w = wall_of(s.name);
        const double f = faults_of(s.name);
        std::printf("%-8s %9.1f %s %s %7.0f %s %s", s.name.c_str(), w,
                    ratio(w, base("direct", wall_of)).c_str(),
                    ratio(w, base("floor", wall_of)).c_str(), f,
                    ratio(f, base("direct", faults_of)).c_str(),
                    ratio(f, base("floor", faults_of)).c_str());
        if (floor_faults) {
            std::printf(" %+7.0f", f - *floor_faults);
        } else {
            std::printf(" %7s", "-");
        }
        if (figures.at(s.name).before_exec.empty()) {
            std::printf(" %12s\n", "-");
        } else {
            std::printf(" %12.0f\n", median(figures.at(s.name).before_exec));
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    // The starts are interleaved by default, so that the subjects share
    // whatever the machine does meanwhile. Flags given on the command line
    // come later and win.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    args.resize(static_cast<std::size_t>(n));
    std::optional<Options> o = parse(args);
    if (!o) {
        return 2;
    }
    if (o->rounds == 0) {
        o->stepcount.clear();
    }

    std::map<std::string, Figures> figures;
    for (const Subject &s : o->subjects) {
        benchmark::RegisterBenchmark(s.name.c_str(), time_starts, s, &figures[s.name])
            ->Iterations(1)
            ->Repetitions(o->starts)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (int r = 0; r < o->rounds && !o->stepcount.empty(); ++r) {
        for (const Subject &s : o->subjects) {
            if (!count_steps(o->stepcount, s, &figures[s.name])) {
                (void)std::fprintf(stderr,
                                   "start_bench: %s could not count %s; the instructions are "
                                   "left out\n",
                                   o->stepcount.c_str(), s.name.c_str());
                o->stepcount.clear();
                for (auto &named : figures) {
                    named.second.before_exec.clear();
                    named.second.total.clear();
                }
                break;
            }
        }
    }
    print_table(*o, reporter.medians, figures);
    if (o->sweep > 0 && sweep(*o, figures)) {
        print_sweep(*o, figures);
    }
    return 0;
}
