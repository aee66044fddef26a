// The harness's own limit on each start, which every suite relies on: a
// process that outlives it is killed, and its case fails; on a slow machine
// RUN_TEST_TIMEOUT_SCALE lengthens it, and a real hang still fails.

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

// Each row's sleep ends a second or more from its scaled limit, and on the
// other side of the limit that it would have unscaled: a harness that
// ignored the scale would kill the first sleep and let the second end.
TEST(Harness, EachStartsLimitIsScaledFromTheEnvironment) {
    const std::string sleep = harness::find_on_path("sleep");
    ASSERT_NE(sleep, "") << "no sleep on PATH";
    struct Row {
        const char *scale;
        int timeout_ms;
        const char *seconds;  // the sleep's
        bool killed;
    };
    const std::vector<Row> rows = {
        {"4", 1000, "2", false},    // 4 s: the sleep ends; unscaled, 1 s would kill it
        {"0.25", 8000, "4", true},  // 2 s: killed; unscaled, 8 s would let it end
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string("RUN_TEST_TIMEOUT_SCALE=") + r.scale);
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
