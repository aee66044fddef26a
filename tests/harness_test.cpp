// The harness's own limit on each start, which every suite relies on: a
// process that outlives it is killed, and its case fails. On a slow machine,
// which the harness finds by timing starts of the probe, the limit is
// longer, and RUN_TEST_TIMEOUT_SCALE lengthens it more. A real hang still
// fails.

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

// Sets RUN_TEST_TIMEOUT_SCALE for as long as it lives, then puts back the
// value that the suite was started with.
class ScaleSet {
public:
    explicit ScaleSet(const char *value) {
        if (const char *was = getenv(kName)) {
            had_ = true;
            was_ = was;
        }
        (void)setenv(kName, value, 1);
    }
    ~ScaleSet() {
        if (had_) {
            (void)setenv(kName, was_.c_str(), 1);
        } else {
            (void)unsetenv(kName);
        }
    }
    ScaleSet(const ScaleSet &) = delete;
    ScaleSet &operator=(const ScaleSet &) = delete;

private:
    static constexpr const char *kName = "RUN_TEST_TIMEOUT_SCALE";
    bool had_ = false;
    std::string was_;
};

// Makes machine_slowness() give a value for as long as it lives, as a fast
// or a slow machine would, then puts back the one measured.
class SlownessSet {
public:
    explicit SlownessSet(double slowness) { harness::set_machine_slowness(slowness); }
    ~SlownessSet() { harness::set_machine_slowness(0); }
    SlownessSet(const SlownessSet &) = delete;
    SlownessSet &operator=(const SlownessSet &) = delete;
};

// Each row's sleep ends a second or more from its limit. A row with a scale
// or a slow machine has its sleep on the other side of the limit that it
// would have without them. So a harness that ignored the scale or the
// slowness would kill the sleep that should end, or let end the one that
// should be killed. On a slow machine too, a sleep past the limit is killed.
TEST(Harness, EachStartsLimitFollowsTheMachineAndTheScale) {
    const std::string sleep = harness::find_on_path("sleep");
    ASSERT_NE(sleep, "") << "no sleep on PATH";
    struct Row {
        int slowness;
        const char *scale;  // "" for none
        int timeout_ms;
        const char *seconds;  // the sleep's
        bool killed;
    };
    const std::vector<Row> rows = {
        {1, "", 1000, "2", true},      // 1 s: killed
        {1, "4", 1000, "2", false},    // 4 s: the sleep ends; unscaled, 1 s would kill it
        {1, "0.25", 8000, "4", true},  // 2 s: killed; unscaled, 8 s would let it end
        {20, "", 100, "1", false},     // 2 s: the sleep ends; on a fast machine, 0.1 s
        {20, "", 100, "3", true},      // 2 s: killed on a slow machine too
        {20, "0.5", 200, "3", true},   // 2 s: killed; without the scale, 4 s would let it end
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("a machine " + std::to_string(r.slowness) + " times slower, " +
                     "RUN_TEST_TIMEOUT_SCALE=" + r.scale + ", sleep " + r.seconds);
        const SlownessSet slow(r.slowness);
        const ScaleSet set(r.scale);
        harness::Start s;
        s.program = sleep;
        s.argv = {"sleep", r.seconds};
        s.timeout_ms = r.timeout_ms;
        const harness::Outcome o = harness::start(s);
        EXPECT_EQ(o.timed_out, r.killed) << "whether the harness killed the sleep";
        EXPECT_EQ(harness::describe(o.status), r.killed ? "signal 9" : "exit 0");
    }
}

// The slowness comes from timed starts. A start that takes half a second is
// 125 times slower than the reference, and the slowness stops at its most. A
// quick start gives 1 at the least, so that a fast machine keeps the limits.
TEST(Harness, TheSlownessIsTimedFromStarts) {
    const std::string sleep = harness::find_on_path("sleep");
    ASSERT_NE(sleep, "") << "no sleep on PATH";
    harness::Start slow;
    slow.program = sleep;
    slow.argv = {"sleep", "0.2"};  // 50 times the reference
    const double timed = harness::slowness_of(slow);
    EXPECT_GE(timed, 0.2 * 1000 / harness::kReferenceStartMs);
    EXPECT_LE(timed, harness::kMostSlowness);
    slow.argv = {"sleep", "0.5"};
    EXPECT_EQ(harness::slowness_of(slow), harness::kMostSlowness);
    harness::Start quick;
    quick.program = harness::find_on_path("true");
    ASSERT_NE(quick.program, "") << "no true on PATH";
    quick.argv = {"true"};
    EXPECT_GE(harness::slowness_of(quick), 1);
    // The machine's own is in the same bounds.
    EXPECT_GE(harness::machine_slowness(), 1);
    EXPECT_LE(harness::machine_slowness(), harness::kMostSlowness);
}

TEST(Harness, AScaleThatIsNoNumberAboveZeroFailsTheStart) {
    for (const char *value : {"0", "-1", "abc", "2x", "nan", "inf", "1001"}) {
        SCOPED_TRACE(std::string("RUN_TEST_TIMEOUT_SCALE=") + value);
        const ScaleSet set(value);
        harness::Start s;
        s.program = harness::probe();
        s.argv = {"probe"};
        try {
            (void)harness::start(s);
            ADD_FAILURE() << "the start went on";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(std::string("RUN_TEST_TIMEOUT_SCALE is \"") +
                                                 value + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
