// SPDX-License-Identifier: BSD-3-Clause
//
// A sweep whose threads cannot start: the kernel reports it and leaves no
// thread running, the module raises its error and the host keeps nothing.
// pthread_create is replaced for this program (it is linked with its
// symbols exported, so the modules and the C++ runtime call this one).
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <dirent.h>
#include <vector>

#include <gtest/gtest.h>

#include "solveMany.h"
#include "testing.h"

namespace {
bool refuseThreads = false;

int runningThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refuseThreads) {
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}

namespace {

using Vec = std::vector<double>;

struct Problem {
    std::ptrdiff_t n = 500, k = 64;
    Vec gamma = Vec(500, 2.0), delta = Vec(500, 0.5), b = Vec(501, 1.0), mu = Vec(64, 0.1);
};

TEST(ThreadFailure, KernelReportsItAndLeavesNoThreadRunning)
{
    Problem p;
    Vec rho(64), eta(64), trace(64), dEta2(64);
    const SweepOutputs out{rho.data(), eta.data(), trace.data(), dEta2.data(), nullptr, nullptr};
    Vec work(solveManyWorkSize(p.n, p.k, 4));
    const int before = runningThreads();
    refuseThreads = true;
    const int status = solveManyLower(p.n, p.gamma.data(), p.delta.data(), p.b.data(), p.k,
                                      p.mu.data(), 0, nullptr, out, 4, work.data());
    refuseThreads = false;
    EXPECT_EQ(status, -1);
    EXPECT_EQ(runningThreads(), before);
    // On one thread none is started, and the sweep runs.
    refuseThreads = true;
    EXPECT_EQ(0, solveManyLower(p.n, p.gamma.data(), p.delta.data(), p.b.data(), p.k, p.mu.data(), 0,
                                nullptr, out, 1, work.data()));
    refuseThreads = false;
}

TEST(ThreadFailure, ModuleRaisesItsErrorAndLeavesNothing)
{
    Problem p;
    for (const char* name : {"upperBandTikhonov", "lowerBandTikhonov"}) {
        const bool lower = name[0] == 'l';
        Inputs inputs;
        const std::vector<const mxArray*> args = {
            inputs.column(p.gamma), inputs.column(Vec(lower ? 500 : 499, 0.5)),
            inputs.column(Vec(lower ? 501 : 500, 1.0)), inputs.column(p.mu),
            inputs.row({1, 2, 3}), inputs.column({3})};
        const int before = runningThreads();
        refuseThreads = true;
        HostCall call = hostCall(module(name), 6, args);
        refuseThreads = false;
        EXPECT_TRUE(call.failed);
        EXPECT_EQ(call.message, std::string(name) + " could not start its threads.");
        EXPECT_TRUE(call.outputs.empty());
        EXPECT_EQ(runningThreads(), before);
        hostDestroyOutputs(call);
    }
}

TEST(ThreadFailure, ChoiceModulesRaiseTheirErrorAndLeaveNothing)
{
    // A choice of each family and a hybrid step, on threads that cannot start.
    Problem p;
    struct Case {
        const char* name;
        bool lower, step;
    };
    for (const Case& k : {Case{"upperBandRegparam", false, false}, Case{"lowerBandRegparam", true, false},
                          Case{"lowerBandRegparam", true, true}}) {
        Inputs inputs;
        std::vector<const mxArray*> args = {
            inputs.column(p.gamma), inputs.column(Vec(k.lower ? 500 : 499, 0.5)),
            inputs.column(Vec(k.lower ? 501 : 500, 1.0)), makeInput(inputs, "'gcv'"),
            makeInput(inputs, k.step ? "{threads=[4],dataRows=[600]}" : "{threads=[4]}")};
        if (k.step) {
            args.push_back(inputs.add(hostCreateMatrix(499, 12, Vec(499 * 12, 0.5))));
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

}  // namespace
