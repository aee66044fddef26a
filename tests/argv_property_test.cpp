// Property tests. Whatever bytes the caller passes, the command receives the
// same words, in the same order. A word that names nothing is printed in the
// message exactly as it was given.
//
// Every case draws its words from a generator seeded with its own number.
// The seed of the first case is RUN_TEST_SEED (20261220 when it is unset),
// and the next cases take the numbers after it. A failing case prints its
// seed, and RUN_TEST_SEED=that-seed replays it as the first case.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using harness::describe;
using harness::Outcome;
using harness::Start;

constexpr int kCases = 200;

std::uint64_t first_seed() {
    const char *text = getenv("RUN_TEST_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : 20261220U;
}

// n bytes, each from 1 to 255, which is anything that a C string can hold.
std::string bytes(std::mt19937_64 &rng, std::size_t n) {
    std::uniform_int_distribution<int> byte(1, 255);
    std::string b(n, '\0');
    std::generate(b.begin(), b.end(), [&] { return static_cast<char>(byte(rng)); });
    return b;
}

// A word, which is empty now and then, mostly short, and sometimes long.
std::string word(std::mt19937_64 &rng) {
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    std::size_t length = kind == 0   ? 0
                         : kind == 9 ? std::uniform_int_distribution<std::size_t>(65, 2000)(rng)
                                     : std::uniform_int_distribution<std::size_t>(1, 64)(rng);
    return bytes(rng, length);
}

class Arguments : public ::testing::Test {
protected:
    // The launcher starts in the empty directory, which a search may look
    // in too: through an empty entry in PATH, or on Cygwin since 3.4 with
    // PATH unset.
    Start through(const std::vector<std::string> &words) const {
        Start s = harness::through_launcher(words, env_);
        s.cwd = empty_.path();
        return s;
    }

    std::vector<std::string> launch_probe(const std::vector<std::string> &args) const {
        std::vector<std::string> words = {harness::probe()};
        words.insert(words.end(), args.begin(), args.end());
        const Start s = through(words);
        Outcome o = harness::start(s);
        EXPECT_EQ(describe(o.status), "exit 0") << o.err.substr(0, 200) << why_not_started(s, o);
        std::vector<std::string> got = harness::parse(o.out).args;
        EXPECT_EQ(got.size(), words.size());
        return got.empty() ? got : std::vector<std::string>(got.begin() + 1, got.end());
    }

    // This says which start failed, and why, when the probe did not run. A
    // status of kCannotExec is the harness's own exec of the launcher, and
    // its errno is known. A status of 127 is the launcher's exec of the
    // probe, whose errno the line does not give: the probe is then started
    // directly, with the same words and environment, to show what this
    // system does with them.
    static std::string why_not_started(const Start &s, const Outcome &o) {
        if (o.exec_errno != 0) {
            return "\n" + harness::exec_failure(s, o);
        }
        if (describe(o.status) != "exit 127") {
            return "";
        }
        Start direct = s;
        direct.program = harness::probe();
        direct.argv.erase(direct.argv.begin());
        const Outcome d = harness::start(direct);
        const std::string failure = harness::exec_failure(direct, d);
        return "\nthe launcher could not exec the probe; started directly, the probe gave " +
               describe(d.status) + (failure.empty() ? "" : ": " + failure);
    }

    harness::TempDir empty_;
#ifdef __CYGWIN__
    // There is no PATH here. The launcher then finds cygwin1.dll through
    // the PATH that Cygwin passes on. With PATH unset, Cygwin's search finds
    // nothing before 3.4, and since 3.4 it looks in the working directory,
    // which is the empty one. So a random word still names nothing. An
    // empty directory alone on PATH would keep the launcher from starting
    // there. And /usr/bin beside it is full of programs, which are found
    // with .exe or .com added, whatever the case of their letters.
    const std::vector<std::string> env_;
#else
    // The only directory on PATH is an empty one, where no word names a file.
    const std::vector<std::string> env_ = {"PATH=" + empty_.path()};
#endif
};

// Runs one case for each seed from the first on, until a case fails.
template <typename Case>
void for_each_seed(Case one_case) {
    const std::uint64_t seed = first_seed();
    for (int i = 0; i < kCases && !::testing::Test::HasFailure(); ++i) {
        const std::uint64_t case_seed = seed + static_cast<std::uint64_t>(i);
        SCOPED_TRACE("replay with RUN_TEST_SEED=" + std::to_string(case_seed));
        std::mt19937_64 rng(case_seed);
        one_case(rng);
    }
}

TEST_F(Arguments, RandomWordsReachTheCommandUnchangedAndInOrder) {
    for_each_seed([this](std::mt19937_64 &rng) {
        std::vector<std::string> args(std::uniform_int_distribution<std::size_t>(0, 40)(rng));
        for (std::string &a : args) {
            a = word(rng);
        }
        EXPECT_EQ(launch_probe(args), args);
    });
}

TEST_F(Arguments, ARandomWordThatNamesNothingIsPrintedAsItStands) {
    for_each_seed([this](std::mt19937_64 &rng) {
        std::vector<std::string> words = {word(rng), word(rng), word(rng)};
        Outcome o = harness::start(through(words));
        EXPECT_EQ(describe(o.status), "exit 127");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, words[0] + ": Command not found\n");
    });
}

// The sizes in these two fit Linux's limits: a quarter of the stack limit
// for the whole vector, and 128 KiB for one word. On a system with a smaller
// ARG_MAX, the start itself would fail, so the two are skipped elsewhere.
TEST_F(Arguments, TensOfThousandsOfWords) {
#ifndef __linux__
    GTEST_SKIP() << "the sizes here fit Linux's argument limits; elsewhere they may not";
#endif
    std::mt19937_64 rng(first_seed());
    // Past 65,536 words, for a launcher with a fixed array of that size.
    std::vector<std::string> args(70000);
    for (std::string &a : args) {
        a = std::string(std::uniform_int_distribution<std::size_t>(0, 8)(rng), 'w');
    }
    args.back() = "last";
    EXPECT_EQ(launch_probe(args), args);
}

TEST_F(Arguments, OneWordOfAHundredThousandBytes) {
#ifndef __linux__
    GTEST_SKIP() << "the sizes here fit Linux's argument limits; elsewhere they may not";
#endif
    std::mt19937_64 rng(first_seed());
    std::string big = bytes(rng, 100000);
    EXPECT_EQ(launch_probe({"before", big, "after"}),
              (std::vector<std::string>{"before", big, "after"}));
}

}  // namespace
