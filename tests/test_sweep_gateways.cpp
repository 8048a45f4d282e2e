// SPDX-License-Identifier: BSD-3-Clause
//
// upperBandTikhonov and lowerBandTikhonov as MATLAB calls them: the order
// and text of every error, nothing created by a rejected call or left by a
// failed allocation, and outputs that are the kernel's, bit for bit,
// whatever the thread count or the solutions asked for.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"
#include "solveMany.h"
#include "testing.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;

const char* const U = "upperBandTikhonov";
const char* const Lo = "lowerBandTikhonov";
const char* const gammaMessage = "gamma must be an n-by-1 or a 1-by-n matrix.";
const char* const bUpper = "b must be an n-by-1 matrix.";
const char* const bLower = "b must be an (n+1)-by-1 matrix.";
const char* const finite = "gamma and delta must hold finite values.";
const char* const muSize = "mu must be a k-by-1 or a 1-by-k matrix.";
const char* const muValues = "mu must hold finite values >= 0.";
const char* const solutionsSize = "solutions must be a vector or empty.";
const char* const solutionsValues = "solutions must hold integers from 1 to numel(mu).";
const char* const threadsSize = "threads must be a scalar.";
const char* const threadsValue = "threads must be 0 (automatic) or a positive integer.";

const ErrorCase errorCases[] = {
    // Counts: six inputs, then five or six outputs.
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "0x0"}, "upperBandTikhonov requires six input arguments."},
    {Lo,
     0,
     {"1x1", "1x1", "2x1", "1x1", "0x0", "1x1", "1x1"},
     "lowerBandTikhonov requires six input arguments."},
    {U,
     4,
     {"3x1", "2x1", "3x1", "1x4", "0x0", "1x1"},
     "upperBandTikhonov requires five or six output arguments."},
    {U,
     7,
     {"3x1", "2x1", "3x1", "1x4", "0x0", "1x1"},
     "upperBandTikhonov requires five or six output arguments."},
    {Lo,
     1,
     {"0x0", "0x0", "0x0", "0x0", "0x0", "0x0"},
     "lowerBandTikhonov requires five or six output arguments."},
    {Lo,
     0,
     {"3x1", "3x1", "4x1", "1x4", "0x0", "1x1"},
     "lowerBandTikhonov requires five or six output arguments."},

    // gamma, delta as in the factor modules.
    {U, 5, {"0x0", "2x1", "3x1", "1x4", "0x0", "1x1"}, gammaMessage},
    {Lo, 5, {"2x3", "3x1", "4x1", "1x4", "0x0", "1x1"}, gammaMessage},
    {U, 5, {"int8:3x1", "2x1", "3x1", "1x4", "0x0", "1x1"}, "gamma must be a real double matrix."},
    {U, 5, {"3x1", "3x1", "3x1", "1x4", "0x0", "1x1"}, "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix."},
    {Lo, 5, {"3x1", "2x1", "4x1", "1x4", "0x0", "1x1"}, "delta must be an n-by-1 or a 1-by-n matrix."},
    {Lo, 5, {"3x1", "complex:3x1", "4x1", "1x4", "0x0", "1x1"}, "delta must be a real double matrix."},
    // Their values finite, checked after every other argument; delta of
    // n = 1 (upper) neither examined nor read.
    {U, 5, {"[1 nan 2]", "2x1", "3x1", "1x4", "0x0", "1x1"}, finite},
    {U, 5, {"[1 1 1]", "[0.5 inf]", "3x1", "1x4", "0x0", "1x1"}, finite},
    {Lo, 5, {"[1 1 -inf]'", "3x1", "4x1", "1x4", "0x0", "1x1"}, finite},
    {Lo, 5, {"[1]", "[nan]", "2x1", "1x4", "0x0", "1x1"}, finite},
    {U, 5, {"[1]", "[nan]", "[inf]", "1x4", "0x0", "1x1"}, "b must hold finite values."},

    // b: a column of n (upper) or n+1 (lower) entries.
    {U, 5, {"3x1", "2x1", "4x1", "1x4", "0x0", "1x1"}, bUpper},
    {U, 5, {"3x1", "2x1", "1x3", "1x4", "0x0", "1x1"}, bUpper},
    {U, 5, {"1x1", "cell:1x1", "2x1", "1x4", "0x0", "1x1"}, bUpper},  // delta of n = 1 unexamined
    {Lo, 5, {"3x1", "3x1", "3x1", "1x4", "0x0", "1x1"}, bLower},
    {Lo, 5, {"1x1", "1x1", "1x2", "1x4", "0x0", "1x1"}, bLower},
    {Lo, 5, {"3x1", "3x1", "sparse:4x1", "1x4", "0x0", "1x1"}, "b must be a real double matrix."},
    {Lo, 5, {"3x1", "3x1", "[1 2 nan 4]'", "1x4", "0x0", "1x1"}, "b must hold finite values."},

    // mu: a vector of finite values >= 0.
    {U, 5, {"3x1", "2x1", "3x1", "0x0", "0x0", "1x1"}, muSize},
    {U, 5, {"3x1", "2x1", "3x1", "1x0", "0x0", "1x1"}, muSize},
    {Lo, 5, {"3x1", "3x1", "4x1", "2x2", "0x0", "1x1"}, muSize},
    {Lo, 5, {"3x1", "3x1", "4x1", "single:1x3", "0x0", "1x1"}, "mu must be a real double matrix."},
    {U, 5, {"3x1", "2x1", "3x1", "[1 -1]", "0x0", "1x1"}, muValues},
    {U, 5, {"3x1", "2x1", "3x1", "[0.5 nan 2]", "0x0", "1x1"}, muValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "[inf]", "0x0", "1x1"}, muValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "[1e-300 -inf]", "0x0", "1x1"}, muValues},

    // solutions: empty, or indices into mu.
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "2x2", "1x1"}, solutionsSize},
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "int8:1x1", "1x1"}, "solutions must be a real double matrix."},
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "cell:0x0", "1x1"}, "solutions must be a real double matrix."},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[0]", "1x1"}, solutionsValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[1 5]", "1x1"}, solutionsValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[2.5]", "1x1"}, solutionsValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[nan]", "1x1"}, solutionsValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[-1]", "1x1"}, solutionsValues},

    // threads: 0 for the automatic choice, or a positive integer.
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "0x0", "0x0"}, threadsSize},
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "0x0", "1x2"}, threadsSize},
    {U, 5, {"3x1", "2x1", "3x1", "1x4", "0x0", "logical:1x1"}, "threads must be a real double matrix."},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "0x0", "[-1]"}, threadsValue},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "0x0", "[1.5]"}, threadsValue},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "0x0", "[inf]"}, threadsValue},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "0x0", "[nan]"}, threadsValue},

    // The first failing argument wins, in argument order.
    {U, 5, {"3x1", "2x1", "4x1", "[nan]", "2x2", "0x0"}, bUpper},
    {U, 5, {"3x1", "2x1", "3x1", "[nan]", "2x2", "0x0"}, muValues},
    {Lo, 5, {"3x1", "3x1", "4x1", "1x4", "[9]", "[-1]"}, solutionsValues},
    // The values of B and b after all the rest, gamma's and delta's first.
    {U, 5, {"[1 nan 1]", "2x1", "4x1", "1x4", "0x0", "1x1"}, bUpper},
    {U, 5, {"3x1", "2x1", "[1 inf 1]'", "[nan]", "0x0", "1x1"}, muValues},
    {Lo, 5, {"3x1", "[1 nan 1]", "[inf inf inf inf]'", "1x4", "0x0", "[1.5]"}, threadsValue},
    {Lo, 5, {"3x1", "[1 nan 1]", "[inf inf inf inf]'", "1x4", "0x0", "1x1"}, finite},
    // Sizes beyond 32 bits are read whole.
    {U,
     5,
     {"huge:4294967297x1", "3x3", "3x1", "1x4", "0x0", "1x1"},
     "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix."},
    {Lo, 5, {"1x1", "1x1", "huge:4294967298x1", "1x4", "0x0", "1x1"}, bLower},
    {Lo, 5, {"huge:4294967297x1", "huge:1x4294967297", "2x1", "1x4", "0x0", "1x1"}, bLower},
};

TEST(SweepGateways, ErrorsInOrderAndCreateNothing)
{
    for (const ErrorCase& k : errorCases) {
        expectRefused(k, makeInput);
    }
}

// A problem, its arguments as the module takes them, and the kernel's
// results for it.
struct Sweep {
    bool lower;
    Vec gamma, delta, b, mu;
    std::vector<std::ptrdiff_t> which;  // 0-based
};

Sweep randomSweep(bool lower, std::size_t n, std::size_t k, std::vector<std::ptrdiff_t> which)
{
    Sweep s{lower, Vec(n), Vec(lower ? n : n - 1), Vec(lower ? n + 1 : n), Vec(k), std::move(which)};
    for (std::size_t i = 0; i < n; ++i) {
        s.gamma[i] = 1.0 + 0.5 * std::sin(3.0 * double(i));
    }
    for (std::size_t i = 0; i < s.delta.size(); ++i) {
        s.delta[i] = 0.4 * std::cos(2.0 * double(i));
    }
    for (std::size_t i = 0; i < s.b.size(); ++i) {
        s.b[i] = std::sin(double(i) + 0.5);
    }
    for (std::size_t j = 0; j < k; ++j) {
        s.mu[j] = std::pow(10.0, -4.0 + 5.0 * double(j) / double(k));
    }
    return s;
}

// The kernel's outputs: Y, rho, eta, trace, dEta2, residualTrace.
std::vector<Vec> kernelResults(const Sweep& s)
{
    const std::ptrdiff_t n = std::ptrdiff_t(s.gamma.size()), k = std::ptrdiff_t(s.mu.size());
    std::vector<Vec> r = {Vec(s.gamma.size() * s.which.size()),
                          Vec(s.mu.size()),
                          Vec(s.mu.size()),
                          Vec(s.mu.size()),
                          Vec(s.mu.size()),
                          Vec(s.mu.size())};
    const SweepOutputs out{r[1].data(), r[2].data(), r[3].data(), r[4].data(), r[5].data(), r[0].data()};
    const int threads = solveManyThreads(n, k, 1);
    Vec work(solveManyWorkSize(n, k, threads));
    const auto kernel = s.lower ? solveManyLower : solveManyUpper;
    EXPECT_EQ(0,
              kernel(n, s.gamma.data(), s.delta.empty() ? nullptr : s.delta.data(), s.b.data(), k,
                     s.mu.data(), std::ptrdiff_t(s.which.size()), s.which.data(), out, threads, work.data()));
    return r;
}

HostCall callModule(Inputs& inputs, const Sweep& s, int nlhs, double threads, bool rows)
{
    Vec indices;
    for (std::ptrdiff_t j : s.which) {
        indices.push_back(double(j + 1));
    }
    auto vector = [&](const Vec& v) { return rows ? inputs.row(v) : inputs.column(v); };
    return hostCall(module(s.lower ? Lo : U), nlhs,
                    {vector(s.gamma), vector(s.delta), inputs.column(s.b), vector(s.mu),
                     indices.empty() ? inputs.ones(0, 0) : vector(indices), inputs.column({threads})});
}

TEST(SweepGateways, OutputsAreTheKernelsWhateverTheThreadsAndShapes)
{
    const Sweep sweeps[] = {
        randomSweep(false, 40, 37, {0, 36, 5, 5, 17}),
        randomSweep(true, 40, 37, {36, 0}),
        randomSweep(true, 300, 70, {}),
        randomSweep(false, 1, 3, {2, 1, 0}),
        randomSweep(true, 1, 1, {0}),
    };
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(::testing::Message() << (s.lower ? "lower" : "upper") << " n=" << s.gamma.size());
        const std::vector<Vec> expected = kernelResults(s);
        for (double threads : {0.0, 1.0, 3.0, 1e9}) {
            for (int nlhs : {5, 6}) {
                for (bool rows : {false, true}) {
                    Inputs inputs;
                    HostCall call = callModule(inputs, s, nlhs, threads, rows);
                    ASSERT_FALSE(call.failed) << call.message;
                    EXPECT_EQ(call.created, std::size_t(nlhs));
                    EXPECT_EQ(call.unclaimed, 0u);
                    EXPECT_EQ(call.unfreed, 0u);
                    ASSERT_EQ(call.outputs.size(), std::size_t(nlhs));
                    EXPECT_EQ(mxGetM(call.outputs[0]), s.gamma.size());
                    EXPECT_EQ(mxGetN(call.outputs[0]), s.which.size());
                    for (int o = 0; o < nlhs; ++o) {
                        if (o > 0) {
                            EXPECT_EQ(mxGetM(call.outputs[o]), s.mu.size());
                            EXPECT_EQ(mxGetN(call.outputs[o]), 1u);
                        }
                        EXPECT_TRUE(sameDoubles(hostValues(call.outputs[o]), expected[std::size_t(o)]))
                            << "output " << o << ", threads " << threads;
                    }
                    hostDestroyOutputs(call);
                }
            }
        }
    }
}

TEST(SweepGateways, FailedAllocationRaisesAndLeavesNothing)
{
    // Y of 2000-by-64 doubles, then the work buffer: each refused in turn.
    std::vector<std::ptrdiff_t> all(64);
    for (std::ptrdiff_t j = 0; j < 64; ++j) {
        all[std::size_t(j)] = j;
    }
    const Sweep withY = randomSweep(true, 2000, 64, all);
    const Sweep withoutY = randomSweep(true, 2000, 64, {});
    for (const Sweep* s : {&withY, &withoutY}) {
        // Refuse the work buffer and anything as large (Y is larger).
        hostFailAllocationsFrom(solveManyWorkSize(2000, 64, 1) * sizeof(double));
        Inputs inputs;
        HostCall call = callModule(inputs, *s, 6, 1.0, false);
        hostFailAllocationsFrom(0);
        EXPECT_TRUE(call.failed);
        EXPECT_EQ(call.message, "Out of memory.");
        EXPECT_TRUE(call.outputs.empty());
        hostDestroyOutputs(call);
    }
    // The same calls succeed once memory is there.
    Inputs inputs;
    HostCall call = callModule(inputs, withY, 6, 1.0, false);
    EXPECT_FALSE(call.failed);
    hostDestroyOutputs(call);
}

TEST(SweepGateways, RequestBeyondTheMachineFailsBeforeAnythingIsMade)
{
    // Arrays that report sizes but hold no data (the kernel never runs): a
    // work buffer of twice what the machine can give, or a Y of that size
    // beside a small buffer, fails with "Out of memory." before an output
    // or a buffer exists, and no data is read but mu's and solutions'.
    const double machine = double(availableMemory());
    if (machine > 1e15) {
        GTEST_SKIP() << "this system does not say how much memory it can give";
    }
    const auto huge = std::size_t(2 * machine / (52 * sizeof(double)));
    const auto wide = std::size_t(2 * machine / sizeof(double) / 1000);
    for (const auto& [n, solutions] : {std::make_pair(huge, Vec{}), std::make_pair(wide, Vec(1000, 1.0))}) {
        for (const char* name : {U, Lo}) {
            const std::size_t extra = name == Lo ? 1 : 0;
            Inputs inputs;
            HostCall call = hostCall(module(name), 5,
                                     {inputs.add(hostCreateUnbacked(n, 1)),
                                      inputs.add(hostCreateUnbacked(n - 1 + extra, 1)),
                                      inputs.add(hostCreateUnbacked(n + extra, 1)), inputs.row({0.5, 1, 2}),
                                      inputs.row(solutions), inputs.column({0})});
            EXPECT_TRUE(call.failed);
            EXPECT_EQ(call.message, "Out of memory.") << name << " n = " << n;
            EXPECT_EQ(call.created, 0u);
            EXPECT_EQ(call.blocks, 0u);
            EXPECT_FALSE(call.readUnbacked);
            hostDestroyOutputs(call);
        }
    }
}

TEST(SweepGateways, KeepTheirWorkBufferForTheNextCallUntilUnloaded)
{
    std::string message;
    HostModule own = hostLoadModule(
        std::string(BANDQR_MODULE_DIR) + "/lowerBandTikhonov" + BANDQR_MODULE_SUFFIX, &message);
    ASSERT_NE(own.entry, nullptr) << message;
    const Sweep big = randomSweep(true, 3000, 40, {0, 39});
    const std::size_t before = hostPersistentBlocks();
    std::vector<Vec> first, second;
    for (std::vector<Vec>* results : {&first, &second}) {
        Inputs inputs;
        Vec indices = {1, 40};
        HostCall call = hostCall(own, 6,
                                 {inputs.column(big.gamma), inputs.column(big.delta), inputs.column(big.b),
                                  inputs.column(big.mu), inputs.row(indices), inputs.column({1})});
        ASSERT_FALSE(call.failed) << call.message;
        EXPECT_EQ(call.unfreed, 0u);
        // The first call makes its buffer and the index array; the second
        // reuses the buffer.
        EXPECT_EQ(call.blocks, results == &first ? 2u : 1u);
        for (mxArray* a : call.outputs) {
            results->push_back(hostValues(a));
        }
        hostDestroyOutputs(call);
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(hostPersistentBlocks(), before + (before == 0 ? 1u : 0u));
    hostUnloadModule(own);
    EXPECT_EQ(hostPersistentBlocks(), before == 0 ? 0u : before - 1);
}

}  // namespace
