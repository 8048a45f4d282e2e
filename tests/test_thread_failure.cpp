// SPDX-License-Identifier: BSD-3-Clause
//
// A sweep whose threads cannot start: the kernel runs their share on the
// calling thread, reports it and leaves no thread running; a module asked
// for a count raises its error and the host keeps nothing, a module left to
// choose takes the complete results.  pthread_create is replaced for this
// program (it is linked with its symbols exported, so the modules and the
// C++ runtime call this one).
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "hybridStep.h"
#include "reorthPaths.h"
#include "solveMany.h"
#include "testing.h"

using namespace bandqr;

namespace {
// These two globals steer the pthread_create below. A test sets them just before the call under
// test and clears refuseThreads right after it, so that threads started elsewhere in the run go
// through. allowedThreads counts down only while refusals are on. Two tests set refuseThreads
// alone and so need allowedThreads to be zero already when they begin.
bool refuseThreads = false;
int allowedThreads = 0;  // started before the refusals begin

// Counts the entries of /proc/self/task, where Linux keeps one directory per live thread, named by
// its id. The tests compare this number before and after a call instead of expecting 1, so threads
// that exist already do not matter. If the directory cannot be opened the result is 0.
int runningThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            // The comparison adds 1 for a thread's entry and 0 for "." and "..".
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}
}  // namespace

// C linkage and default visibility give this definition the very symbol that other loaded objects
// look up, so their calls resolve here.
extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT looks past this object for the following definition; a plain lookup of the name
    // could find this function again and recurse without end. The static keeps the address after
    // the first call.
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refuseThreads) {
        if (allowedThreads == 0) {
            // EAGAIN is the POSIX result for a lack of resources to create a thread, so callers
            // see an ordinary failure. With allowedThreads = 1 and three requests, the first goes
            // through and lowers the count to 0, and the other two end here.
            return EAGAIN;
        }
        --allowedThreads;
    }
    return real(thread, attributes, start, argument);
}

namespace {

using Vec = std::vector<double>;

// Four batches of mu on the widest path (32 lanes), so that four threads
// have a batch each.
struct Problem {
    // 128 values in lanes of 32 make the four batches. The vector lengths below are written out by
    // hand and must follow n and k: delta has n entries and b has n + 1, the sizes of a lower
    // bidiagonal.
    std::ptrdiff_t n = 500, k = 128;
    Vec gamma = Vec(500, 2.0), delta = Vec(500, 0.5), b = Vec(501, 1.0), mu = Vec(128, 0.1);
};

TEST(ThreadFailure, KernelRunsTheirShareAndLeavesNoThreadRunning)
{
    Problem p;
    for (std::size_t i = 0; i < p.mu.size(); ++i) {
        // Distinct values, 0.01 to 1.28, so that results of one batch cannot pass for those of
        // another.
        p.mu[i] = 0.01 * double(i + 1);
    }
    // Runs one sweep into fresh arrays and returns them for comparison. The refusal covers the
    // kernel call alone: buffers and the thread count come before it, and the flag is cleared
    // before any expectation is evaluated.
    auto run = [&](int threads, bool refuse, int allowed, int expectedStatus) {
        std::vector<Vec> r(5, Vec(std::size_t(p.k)));
        // The last output holds n values for each of the k columns, 500 * 128 = 64000; the other
        // four hold one value per mu.
        r[4].resize(std::size_t(p.n * p.k));
        std::vector<std::ptrdiff_t> which(std::size_t(p.k));
        for (std::ptrdiff_t j = 0; j < p.k; ++j) {
            which[std::size_t(j)] = p.k - 1 - j;
        }
        const SweepOutputs out{r[0].data(), r[1].data(), r[2].data(), r[3].data(), nullptr, r[4].data()};
        // Sized for the threads asked for, not for those that will start.
        Vec work(solveManyWorkSize(p.n, p.k, threads));
        const int before = runningThreads();
        refuseThreads = refuse;
        allowedThreads = allowed;
        const int status = solveManyLower(p.n, p.gamma.data(), p.delta.data(), p.b.data(), p.k, p.mu.data(),
                                          p.k, which.data(), out, threads, work.data());
        refuseThreads = false;
        EXPECT_EQ(status, expectedStatus) << threads << " threads, " << allowed << " start";
        EXPECT_EQ(runningThreads(), before);
        return r;
    };
    // The reference: one thread and no refusals.
    const std::vector<Vec> one = run(1, false, 0, 0);
    // None of three workers starts, or the first only; on one thread none
    // is asked for.  The same bits every time.
    for (const auto& [threads, allowed, status] :
         {std::make_tuple(4, 0, 1), std::make_tuple(4, 1, 1), std::make_tuple(1, 0, 0)}) {
        const std::vector<Vec> r = run(threads, true, allowed, status);
        for (std::size_t o = 0; o < r.size(); ++o) {
            EXPECT_TRUE(sameDoubles(r[o], one[o])) << "output " << o;
        }
    }
}

TEST(ThreadFailure, ModuleAskedForACountRaisesItsErrorAndLeavesNothing)
{
    Problem p;
    for (const char* name : {"upperBandTikhonov", "lowerBandTikhonov"}) {
        // The first letter of the name selects the sizes: with 500 diagonal entries, the lower
        // form takes 500 off-diagonal entries and 501 of b, the upper form 499 and 500.
        const bool lower = name[0] == 'l';
        Inputs inputs;
        const std::vector<const mxArray*> args = {inputs.column(p.gamma),
                                                  inputs.column(Vec(lower ? 500 : 499, 0.5)),
                                                  inputs.column(Vec(lower ? 501 : 500, 1.0)),
                                                  inputs.column(p.mu),
                                                  inputs.row({1, 2, 3}),
                                                  inputs.column({3})};
        const int before = runningThreads();
        refuseThreads = true;
        HostCall call = hostCall(module(name), 6, args);
        refuseThreads = false;
        EXPECT_TRUE(call.failed);
        EXPECT_EQ(call.message, std::string(name) + " could not start its threads.");
        EXPECT_TRUE(call.outputs.empty());
        EXPECT_EQ(runningThreads(), before);
        // The inputs free themselves at the end of the iteration, but the outputs of a call have
        // to be released by hand, here and in the other tests.
        hostDestroyOutputs(call);
    }
}

TEST(ThreadFailure, ModuleLeftToChooseRunsOnTheThreadsThatStart)
{
    // Work that pays for several threads (2.6*10^6 column-mu pairs).
    const std::ptrdiff_t n = 10000, k = 256;
    // If the automatic count is 1 no creation would be attempted, and the comparison below would
    // prove nothing about refusals.
    if (solveManyThreads(n, k, 0) < 2) {
        GTEST_SKIP() << "one core: the automatic count starts no thread";
    }
    Vec gamma(std::size_t(n), 2.0), delta(std::size_t(n), 0.5), b(std::size_t(n) + 1, 1.0);
    Vec mu(static_cast<std::size_t>(k));
    for (std::size_t j = 0; j < mu.size(); ++j) {
        mu[j] = 1e-3 * double(j);
    }
    std::vector<std::vector<double>> results;
    // -1 stands for no refusal and gives the reference in results[0]; 0 and 1 are the numbers of
    // threads let through before refusals begin.
    for (int allowed : {-1, 0, 1}) {
        Inputs inputs;
        const std::vector<const mxArray*> args = {inputs.column(gamma),      inputs.column(delta),
                                                  inputs.column(b),          inputs.column(mu),
                                                  inputs.row({1, 100, 256}), inputs.column({0})};
        const int before = runningThreads();
        refuseThreads = allowed >= 0;
        allowedThreads = allowed < 0 ? 0 : allowed;
        HostCall call = hostCall(module("lowerBandTikhonov"), 6, args);
        refuseThreads = false;
        // An assertion and not an expectation, because the comparisons after the loop index all
        // three results.
        ASSERT_FALSE(call.failed) << call.message;
        EXPECT_EQ(runningThreads(), before);
        // All outputs are joined end to end, so one comparison covers their values.
        std::vector<double> all;
        for (const mxArray* a : call.outputs) {
            const Vec v = hostValues(a);
            all.insert(all.end(), v.begin(), v.end());
        }
        results.push_back(all);
        hostDestroyOutputs(call);
    }
    EXPECT_TRUE(sameDoubles(results[1], results[0]));
    EXPECT_TRUE(sameDoubles(results[2], results[0]));
}

TEST(ThreadFailure, ChoiceModuleTakesAnAutomaticCountsResultsAndRefusesACountAskedFor)
{
    // A grid whose sweep pays for several threads (2*10^6 column-mu pairs).
    const std::ptrdiff_t n = 20000;
    if (solveManyThreads(n, 102, 0) < 2) {
        GTEST_SKIP() << "one core: the automatic count starts no thread";
    }
    Vec gamma(static_cast<std::size_t>(n)), delta(static_cast<std::size_t>(n)),
        b(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::size_t i = 0; i < gamma.size(); ++i) {
        // The diagonal decays from 1 at i = 0 through 0.5 at i = 100 to about 0.005 at the end.
        gamma[i] = 1.0 / (1.0 + 0.01 * double(i));
        delta[i] = 0.3 * gamma[i];
    }
    b[0] = 1.0;
    b[1] = 0.25;
    // Passes the thread count as a field of the options struct, 0 meaning automatic. The inputs
    // are freed when the lambda returns, while the outputs live on in the result until the loop at
    // the end of the test destroys them.
    auto call = [&](double threads, bool refuse) {
        Inputs inputs;
        mxArray* options = hostCreateStruct({{"threads", hostCreateMatrix(1, 1, {threads})}});
        const std::vector<const mxArray*> args = {inputs.column(gamma), inputs.column(delta),
                                                  inputs.column(b), inputs.add(hostCreateString("gcv")),
                                                  inputs.add(options)};
        const int before = runningThreads();
        refuseThreads = refuse;
        allowedThreads = 0;
        HostCall result = hostCall(module("lowerBandRegparam"), 2, args);
        refuseThreads = false;
        EXPECT_EQ(runningThreads(), before);
        return result;
    };
    // One thread without refusals is the reference; the automatic run may start none, so both must
    // agree bit for bit.
    HostCall alone = call(1, false);
    HostCall automatic = call(0, true);
    // Both calls must have succeeded before their outputs are indexed below.
    ASSERT_FALSE(alone.failed) << alone.message;
    ASSERT_FALSE(automatic.failed) << automatic.message;
    EXPECT_TRUE(sameDoubles(hostValues(automatic.outputs[0]), hostValues(alone.outputs[0])));
    EXPECT_TRUE(sameDoubles(hostValues(hostField(automatic.outputs[1], "gcv")),
                            hostValues(hostField(alone.outputs[1], "gcv"))));
    HostCall asked = call(4, true);
    EXPECT_TRUE(asked.failed);
    EXPECT_EQ(asked.message, "lowerBandRegparam could not start its threads.");
    EXPECT_TRUE(asked.outputs.empty());
    for (HostCall* c : {&alone, &automatic, &asked}) {
        hostDestroyOutputs(*c);
    }
}

TEST(ThreadFailure, ChoiceModulesRaiseTheirErrorAndLeaveNothing)
{
    // A choice of each family on threads that cannot start.  (A hybrid
    // step's sweeps, the coarse points about the last step's choice and
    // batches of the refinement, fill one block of lanes below n = 2^14 and
    // start no thread.)
    Problem p;
    struct Case {
        const char* name;
        bool lower, step;
    };
    for (const Case& k : {Case{"upperBandRegparam", false, false}, Case{"lowerBandRegparam", true, false}}) {
        Inputs inputs;
        std::vector<const mxArray*> args = {
            inputs.column(p.gamma), inputs.column(Vec(k.lower ? 500 : 499, 0.5)),
            inputs.column(Vec(k.lower ? 501 : 500, 1.0)), makeInput(inputs, "'gcv'"),
            makeInput(inputs, k.step ? "{threads=[4],dataRows=[600]}" : "{threads=[4]}")};
        if (k.step) {
            args.push_back(inputs.add(hostCreateMatrix(499, historyColumns, Vec(499 * historyColumns, 0.5))));
        }
        const int before = runningThreads();
        refuseThreads = true;
        HostCall call = hostCall(module(k.name), k.step ? 3 : 2, args);
        refuseThreads = false;
        EXPECT_TRUE(call.failed);
        EXPECT_EQ(call.message, std::string(k.name) + " could not start its threads.");
        EXPECT_TRUE(call.outputs.empty());
        EXPECT_EQ(call.unfreed, 0u);
        EXPECT_EQ(runningThreads(), before);
        hostDestroyOutputs(call);
    }
}

// Gram-Schmidt on threads of which none or one start: the calling thread
// takes every tile left, and the bits are those of one thread.
TEST(ThreadFailure, GramSchmidtRunsTheTilesOfThreadsThatDoNotStart)
{
    // Three full chunks and a remainder of 11 rows, so the split into tiles also meets a short
    // one.
    const std::size_t n = 3 * bandqr::dotChunk + 11, k = 70;
    Vec Q(n * k), w0(n);
    for (std::size_t i = 0; i < Q.size(); ++i) {
        // The columns of Q are not orthonormal, which does not matter here: the test compares bits
        // between thread counts, not the quality of the projection.
        Q[i] = std::sin(0.37 * double(i));
    }
    for (std::size_t i = 0; i < n; ++i) {
        w0[i] = std::cos(0.11 * double(i));
    }
    // One block of columns, the half-open range from 0 to 70.
    const std::size_t first[] = {0}, last[] = {k};
    // The same path serves every call, so the number of threads is all that differs between the
    // runs.
    const bandqr::detail::ReorthPath& path = bandqr::detail::reorthPath();
    Vec w = w0, h(k);
    // The reference on one thread. The vector is updated in place and the coefficients go to h,
    // which is why the loop below starts each run from a new copy of w0.
    bandqr::detail::projectOutOn(path, 1, w.data(), n, Q.data(), n, first, last, 1, h.data());
    for (int allowed : {0, 1}) {
        const int before = runningThreads();
        refuseThreads = true;
        allowedThreads = allowed;
        Vec v = w0, g(k);
        bandqr::detail::projectOutOn(path, 4, v.data(), n, Q.data(), n, first, last, 1, g.data());
        refuseThreads = false;
        EXPECT_TRUE(sameDoubles(v, w)) << allowed;
        EXPECT_TRUE(sameDoubles(g, h)) << allowed;
        EXPECT_EQ(runningThreads(), before);
    }
}

}  // namespace
