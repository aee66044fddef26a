// Starting the launcher as a real process, in the state a case needs, and
// reading back what the probe reported.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace harness {

// The launcher under test and the probe, as built (see CMakeLists.txt);
// RUN_LAUNCHER in the environment overrides the launcher's path, so that
// the suite can test a build made elsewhere.
std::string launcher();
std::string probe();

// One process to start: the program is exec'd with exactly this argument
// vector and environment (an empty vector is an empty vector), after the
// child has set the signal actions, blocked set and working directory below.
struct Start {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<int> ignore;  // signals set to SIG_IGN
    std::vector<int> block;   // signals added to the blocked set
    std::string cwd;          // empty: the test's own
    int keep_fd = -1;         // a descriptor left open across the exec
    int timeout_ms = 10000;   // then the process is killed
    // In a process group of its own, which is killed once the process has
    // ended: nothing that it started in the background outlives the case.
    bool own_group = false;
};

struct Outcome {
    pid_t pid = -1;
    int status = 0;  // as from waitpid
    bool timed_out = false;
    std::string out;
    std::string err;
};

Outcome start(const Start &s);

// The launcher, to be started with these words after its own name.
Start through_launcher(const std::vector<std::string> &words, std::vector<std::string> env);

// Readable forms of a wait status, for assertions: "exit 3", "signal 2".
std::string describe(int status);

// The probe's report, parsed.
struct Report {
    long pid = -1;
    long ppid = -1;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string cwd;
    std::set<int> fds;
    std::map<int, std::string> actions;  // signals not at their default
    std::set<int> blocked;
    bool survived = false;
};

Report parse(const std::string &out);

// A fresh directory, removed with all it holds when this goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Writes a file below the directory, with the given mode; returns its path.
    std::string write(const std::string &name, const std::string &text, mode_t mode) const;
    std::string mkdir(const std::string &name) const;
    std::string link(const std::string &target, const std::string &name) const;

private:
    std::string path_;
};

}  // namespace harness
