// SPDX-License-Identifier: BSD-3-Clause
//
#include "tikhonovGateway.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "gateway.h"
#include "keptWork.h"
#include "workBudget.h"

namespace bandqr::detail {

namespace {

bool isEmpty(const mxArray* a)
{
    return rowCount(a) == 0 || columnCount(a) == 0;
}

// The values of mu: finite and >= 0 (-0 included).
bool muValuesOk(const double* mu, std::ptrdiff_t k)
{
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        if (!(mu[j] >= 0.0) || std::isinf(mu[j])) {
            return false;
        }
    }
    return true;
}

bool isIndex(double v, std::ptrdiff_t k)
{
    return v >= 1.0 && v <= static_cast<double>(k) && v == std::floor(v);
}

// A new real double matrix, not zeroed first: for Y, which the kernel
// writes in full and which may be large enough for zeroing to cost.
mxArray* createUnfilledMatrix(std::ptrdiff_t m, std::ptrdiff_t n)
{
    return mxCreateUninitNumericMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxDOUBLE_CLASS,
                                       mxREAL);
}

}  // namespace

void tikhonovGateway(const char* module, const Family& family, SolveManyKernel kernel, int nlhs,
                     mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (!inputCountOk(module, nrhs, 6)) {
        return;
    }
    if (nlhs != 5 && nlhs != 6) {
        char message[128];
        std::snprintf(message, sizeof message, "%s requires five or six output arguments.", module);
        raiseError(message);
        return;
    }
    const std::ptrdiff_t n = bidiagonalSize(prhs[0], prhs[1], family.extraRow, family.deltaMessage);
    if (n == 0) {
        return;
    }
    const mxArray* b = prhs[2];
    if (!rightHandSideOk(b, n, family.extraRow)) {
        return;
    }
    const mxArray* mu = prhs[3];
    const std::ptrdiff_t k = vectorLength(mu);
    if (k < 1) {
        raiseError("mu must be a k-by-1 or a 1-by-k matrix.");
        return;
    }
    if (!realDoubleOk(mu, "mu")) {
        return;
    }
    if (!muValuesOk(dataOf(mu), k)) {
        raiseError("mu must hold finite values >= 0.");
        return;
    }
    const mxArray* chosen = prhs[4];
    const std::ptrdiff_t solutions = isEmpty(chosen) ? 0 : vectorLength(chosen);
    if (solutions < 0) {
        raiseError("solutions must be a vector or empty.");
        return;
    }
    if (!realDoubleOk(chosen, "solutions")) {
        return;
    }
    const double* indices = solutions > 0 ? dataOf(chosen) : nullptr;
    for (std::ptrdiff_t c = 0; c < solutions; ++c) {
        if (!isIndex(indices[c], k)) {
            raiseError("solutions must hold integers from 1 to numel(mu).");
            return;
        }
    }
    const mxArray* threadCount = prhs[5];
    if (rowCount(threadCount) != 1 || columnCount(threadCount) != 1) {
        raiseError("threads must be a scalar.");
        return;
    }
    if (!realDoubleOk(threadCount, "threads")) {
        return;
    }
    const double requested = dataOf(threadCount)[0];
    if (!(requested >= 0.0) || requested != std::floor(requested) || std::isinf(requested)) {
        raiseError("threads must be 0 (automatic) or a positive integer.");
        return;
    }

    const int asked = requested > 1e6 ? 1000000 : static_cast<int>(requested);
    const double outputs = (static_cast<double>(n) * static_cast<double>(solutions) +
                            static_cast<double>(k) * (nlhs - 1)) *
                           sizeof(double);
    int threads = solveManyThreads(n, k, asked);
    std::size_t workSize = solveManyWorkSize(n, k, threads);
    if (workSize > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(double)) {
        raiseError("Out of memory.");
        return;
    }
    // A request beyond what the machine can give fails here, before anything
    // is made (workBudget.h); where its work buffer does not fit, fewer
    // threads share it.  The buffers' budget grows with the outputs and the
    // free memory (solveManyBudget), and the block is kept up to it.
    const WorkBudget budget = workBudget(outputs + static_cast<double>(workSize) * sizeof(double), outputs);
    const std::size_t keepLimit = budget.keepLimit;
    if (budget.checked) {
        const std::size_t available = budget.available;
        if (outputs >= static_cast<double>(available)) {
            raiseError("Out of memory.");
            return;
        }
        const std::size_t room = available == SIZE_MAX ? SIZE_MAX
                                                       : available - static_cast<std::size_t>(outputs);
        threads = solveManyThreadsWithin(n, k, asked, room, keepLimit);
        if (threads == 0) {
            raiseError("Out of memory.");
            return;
        }
    }
    if (asked == 0 && threads > 1) {
        const int limit = hostThreadLimit();
        threads = limit > 0 && limit < threads ? limit : threads;
    }
    workSize = solveManyWorkSize(n, k, threads);
    // The values of B and b last, once the call is known to fit: a pass over
    // them that a call which cannot run does not pay.
    if (!bidiagonalValuesOk(prhs[0], prhs[1], family.extraRow) || !rightHandSideValuesOk(b)) {
        return;
    }
    plhs[0] = createUnfilledMatrix(n, solutions);  // every column written
    for (int o = 1; o < nlhs; ++o) {
        plhs[o] = createMatrix(k, 1);
    }
    auto* which = static_cast<std::ptrdiff_t*>(
        mxMalloc(static_cast<mwSize>(solutions > 0 ? solutions : 1) * sizeof(std::ptrdiff_t)));
    bool fresh = false;
    double* work = takeWork(workSize, fresh, keepLimit);
    if (which == nullptr || work == nullptr) {
        raiseError("Out of memory.");
        return;
    }
    for (std::ptrdiff_t c = 0; c < solutions; ++c) {
        which[c] = static_cast<std::ptrdiff_t>(indices[c]) - 1;
    }
    const SweepOutputs out{dataOf(plhs[1]),
                           dataOf(plhs[2]),
                           dataOf(plhs[3]),
                           dataOf(plhs[4]),
                           nlhs == 6 ? dataOf(plhs[5]) : nullptr,
                           dataOf(plhs[0])};
    const double* delta = n - 1 + family.extraRow >= 1 ? dataOf(prhs[1]) : nullptr;
    const int status = kernel(n, dataOf(prhs[0]), delta, dataOf(b), k, dataOf(mu), solutions, which, out,
                              threads, work);
    mxFree(which);
    // Threads that could not start: the kernel ran their share itself.  An
    // automatic count takes that; a count asked for is refused.
    if (status != 0 && asked != 0) {
        dropWork(work, fresh);
        char message[128];
        std::snprintf(message, sizeof message, "%s could not start its threads.", module);
        raiseError(message);
        return;
    }
    keepWork(work, workSize, fresh, keepLimit);
}

}  // namespace bandqr::detail
