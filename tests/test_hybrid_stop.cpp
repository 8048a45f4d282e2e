// SPDX-License-Identifier: BSD-3-Clause
//
// The stopping rules of a hybrid run (hybridStop.h) on synthetic step
// histories, a row of the table for each fact of their definitions: G flat
// or not against the step before, the tolerance met exactly, the window's
// edge, collapse by damping and at the grid's lower edge, the step judged
// from (the damping margin 1/2 - 1/16, never step 1, step 10 at the latest,
// not on an edge), a fixed mu, and the discrepancy's and the change's stops.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hybridStop.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;
using bandqr::StopCause;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A history: the arrays the stop reads; those a row leaves empty are
// filled with values that decide nothing (damping 1, mu 1, no edge, rho 1,
// attained, change NaN).
struct History {
    Vec G{}, damping{}, mu{}, edge{}, rho{}, unattained{}, change{};
};

struct Case {
    const char* name;
    HybridStop stop;
    History h;
    bool stops;
    StopCause cause;
    std::ptrdiff_t best;  // 0-based
    double tolerance = 1e-6;
    std::ptrdiff_t window = 3;
    bool fixedMu = false;
    bool discrepancyRule = false;
    double target = 0.0;
};

bandqr::StopVerdict verdictOf(const Case& c)
{
    History h = c.h;
    std::size_t j = 0;
    for (const Vec* v : {&h.G, &h.damping, &h.mu, &h.edge, &h.rho, &h.unattained, &h.change}) {
        j = std::max(j, v->size());
    }
    auto fill = [&](Vec& v, double value) { v.resize(j, value); };
    fill(h.G, 1.0);
    fill(h.damping, 1.0);
    fill(h.mu, 1.0);
    fill(h.edge, 0.0);
    fill(h.rho, 1.0);
    fill(h.unattained, 0.0);
    fill(h.change, nan);
    bandqr::StopRule rule;
    rule.stop = c.stop;
    rule.fixedMu = c.fixedMu;
    rule.discrepancyRule = c.discrepancyRule;
    rule.target = c.target;
    rule.tolerance = c.tolerance;
    rule.window = c.window;
    const bandqr::StepHistory history{static_cast<std::ptrdiff_t>(j),
                                      h.G.data(),
                                      h.damping.data(),
                                      h.mu.data(),
                                      h.edge.data(),
                                      h.rho.data(),
                                      h.unattained.data(),
                                      h.change.data()};
    return bandqr::hybridStopVerdict(history, rule);
}

const double below = std::nextafter(0.4375, 0.0);  // just under 1/2 - 1/16

const Case gcvCases[] = {
    // Flatness against the step before, judged from step 2 (damping 1/2).
    {"flat", HybridStop::gcv, {{5, 4, 2, 2 * (1 + 1e-7)}, {0.3, 0.5, 0.8, 0.8}}, true, StopCause::flat, 2},
    {"not yet flat",
     HybridStop::gcv,
     {{5, 4, 2, 2 * (1 + 1e-5)}, {0.3, 0.5, 0.8, 0.8}},
     false,
     StopCause::none,
     2},
    {"flat falling",
     HybridStop::gcv,
     {{5, 4, 2, 2 * (1 - 1e-7)}, {0.3, 0.5, 0.8, 0.8}},
     true,
     StopCause::flat,
     3},
    // The tolerance met exactly is not flat: |6 - 4|/4 = 0.5.
    {"tolerance met exactly", HybridStop::gcv, {{8, 4, 6}, {0.3, 0.5, 0.5}}, false, StopCause::none, 1, 0.5},
    {"just within the tolerance",
     HybridStop::gcv,
     {{8, 4, std::nextafter(6.0, 0.0)}, {0.3, 0.5, 0.5}},
     true,
     StopCause::flat,
     1,
     0.5},
    // A 1 % tolerance: 1 % apart goes on, 0.99 % stops.
    {"one per cent apart",
     HybridStop::gcv,
     {{8, 100, 101}, {0.3, 0.5, 0.5}},
     false,
     StopCause::none,
     1,
     0.01},
    {"under one per cent",
     HybridStop::gcv,
     {{8, 100, 100.99}, {0.3, 0.5, 0.5}},
     true,
     StopCause::flat,
     1,
     0.01},
    // The window: the smallest G window steps back stops, one fewer not.
    {"risen, window steps back",
     HybridStop::gcv,
     {{9, 1, 2, 3, 4}, {0.3, 0.5, 0.5, 0.5, 0.5}},
     true,
     StopCause::risen,
     1},
    {"risen, one step short",
     HybridStop::gcv,
     {{9, 1, 2, 3}, {0.3, 0.5, 0.5, 0.5}},
     false,
     StopCause::none,
     1},
    {"risen, window 1", HybridStop::gcv, {{9, 1, 2}, {0.3, 0.5, 0.5}}, true, StopCause::risen, 1, 1e-6, 1},
    {"window 5, four back",
     HybridStop::gcv,
     {{9, 1, 2, 3, 4, 5}, {0.3, 0.5, 0.5, 0.5, 0.5, 0.5}},
     false,
     StopCause::none,
     1,
     1e-6,
     5},
    {"window 5, five back",
     HybridStop::gcv,
     {{9, 1, 2, 3, 4, 5, 6}, {0.3, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
     true,
     StopCause::risen,
     1,
     1e-6,
     5},
    // Equal smallest G: the first is returned.
    {"equal smallest", HybridStop::gcv, {{9, 1, 3, 1}, {0.3, 0.5, 0.5, 0.5}}, false, StopCause::none, 1},
    // Collapse: the damping below a hundredth of the step before's (a
    // hundredth exactly is none), or the choice at its grid's lower edge.
    {"collapsed", HybridStop::gcv, {{5, 3, 1}, {0.3, 2.0, 0.01}}, true, StopCause::collapsed, 1},
    {"a hundredth exactly", HybridStop::gcv, {{5, 3, 1}, {0.3, 2.0, 0.02}}, false, StopCause::none, 2},
    {"collapsed at the lower edge",
     HybridStop::gcv,
     {{5, 3, 1}, {0.3, 0.5, 0.5}, {1, 0.5, 0.1}, {0, 0, 1}},
     true,
     StopCause::collapsed,
     1},
    {"on the edge above",
     HybridStop::gcv,
     {{5, 3, 1}, {0.3, 0.5, 0.5}, {1, 0.5, 0.9}, {0, 0, 1}},
     false,
     StopCause::none,
     2},
    {"collapse before, flat now",
     HybridStop::gcv,
     {{5, 3, 1, 3 * (1 + 1e-7), 3 * (1 + 2e-7)}, {0.3, 2.0, 0.01, 2.0, 2.0}},
     true,
     StopCause::flat,
     1},
    // The step judged from: the damping margin, never step 1, not on an
    // edge, step 10 at the latest.
    {"judged at the margin", HybridStop::gcv, {{1, 5, 5}, {0.3, 0.4375, 0.4375}}, true, StopCause::flat, 1},
    {"just under the margin", HybridStop::gcv, {{1, 5, 5}, {0.3, below, 0.4375}}, false, StopCause::none, 2},
    {"step 1 never judged from", HybridStop::gcv, {{1, 1}, {0.9, 0.9}}, false, StopCause::none, 1},
    {"no judged step yet", HybridStop::gcv, {{3, 2, 1}, {0.3, 0.1, 0.1}}, false, StopCause::none, 2},
    {"an edge step not judged from",
     HybridStop::gcv,
     {{9, 1, 1}, {0.3, 0.5, 0.5}, {}, {0, 1, 0}},
     false,
     StopCause::none,
     2},
    {"judged from step 10",
     HybridStop::gcv,
     {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}, Vec(11, 0.1)},
     true,
     StopCause::flat,
     9},
    {"step 9 is not 10",
     HybridStop::gcv,
     {{10, 9, 8, 7, 6, 5, 4, 3, 3}, Vec(9, 0.1)},
     false,
     StopCause::none,
     7},
    // A fixed mu judges every step from step 1.
    {"fixed mu from step 1", HybridStop::gcv, {{2, 2}, {0.9, 0.9}}, true, StopCause::flat, 0, 1e-6, 3, true},
    {"a first step", HybridStop::gcv, {{2}, {0.9}}, false, StopCause::none, 0},
};

const Case otherCases[] = {
    // Discrepancy under its own rule: attained and settled (change < 1e-4).
    {"settled",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {}, {0, 0}, {nan, 0.99e-4}},
     true,
     StopCause::settled,
     1,
     1e-6,
     3,
     false,
     true},
    {"settling exactly 1e-4",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {}, {0, 0}, {nan, 1e-4}},
     false,
     StopCause::none,
     1,
     1e-6,
     3,
     false,
     true},
    {"unattained",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {}, {0, 1}, {nan, 1e-9}},
     false,
     StopCause::none,
     1,
     1e-6,
     3,
     false,
     true},
    {"settled needs step 2",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {}, {0}, {0.0}},
     false,
     StopCause::none,
     0,
     1e-6,
     3,
     false,
     true},
    // Under another rule: rho <= target, then settled.
    {"met under gcv, settled",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {3, 2}, {}, {nan, 1e-5}},
     true,
     StopCause::settled,
     1,
     1e-6,
     3,
     false,
     false,
     2.0},
    {"above the target",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {3, std::nextafter(2.0, 3.0)}, {}, {nan, 1e-5}},
     false,
     StopCause::none,
     1,
     1e-6,
     3,
     false,
     false,
     2.0},
    // A fixed mu stops at the first step that meets it, unsettled.
    {"fixed mu met",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {2}},
     true,
     StopCause::met,
     0,
     1e-6,
     3,
     true,
     false,
     2.0},
    {"fixed mu not met",
     HybridStop::discrepancy,
     {{}, {}, {}, {}, {2.5}},
     false,
     StopCause::none,
     0,
     1e-6,
     3,
     true,
     false,
     2.0},
    // Change: below the tolerance from step 2, not where unattained.
    {"changed", HybridStop::change, {{}, {}, {}, {}, {}, {}, {nan, 0.5e-6}}, true, StopCause::changed, 1},
    {"change exactly the tolerance",
     HybridStop::change,
     {{}, {}, {}, {}, {}, {}, {nan, 1e-6}},
     false,
     StopCause::none,
     1},
    {"change unattained",
     HybridStop::change,
     {{}, {}, {}, {}, {}, {0, 1}, {nan, 0.5e-6}},
     false,
     StopCause::none,
     1},
    {"none",
     HybridStop::none,
     {{5, 4, 4}, {0.3, 0.5, 0.5}, {}, {}, {}, {}, {nan, 0, 0}},
     false,
     StopCause::none,
     2},
};

void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const bandqr::StopVerdict v = verdictOf(c);
    EXPECT_EQ(v.stop, c.stops);
    EXPECT_EQ(v.reason, c.stops ? c.stop : HybridStop::none);
    EXPECT_EQ(v.cause, c.cause);
    EXPECT_EQ(v.best, c.best);
}

TEST(HybridStop, GcvTable)
{
    for (const Case& c : gcvCases) {
        check(c);
    }
}

TEST(HybridStop, DiscrepancyAndChangeTable)
{
    for (const Case& c : otherCases) {
        check(c);
    }
}

// A G that overflows decides nothing in b's scale, and one that is NaN
// (an undetermined denominator) is never the smallest nor flat.
TEST(HybridStop, NaNAndInfiniteG)
{
    const Case cases[] = {
        {"NaN now", HybridStop::gcv, {{5, 4, nan}, {0.3, 0.5, 0.5}}, false, StopCause::none, 1},
        {"NaN before", HybridStop::gcv, {{5, nan, 4}, {0.3, 0.5, 0.5}}, false, StopCause::none, 2},
        {"Inf then finite",
         HybridStop::gcv,
         {{5, std::numeric_limits<double>::infinity(), 4}, {0.3, 0.5, 0.5}},
         false,
         StopCause::none,
         2},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

}  // namespace
