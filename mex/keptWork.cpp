// SPDX-License-Identifier: BSD-3-Clause
#include "keptWork.h"

#include "mex.h"

namespace {

constexpr std::size_t keptLimit = (std::size_t(256) << 20) / sizeof(double);
double* kept = nullptr;
std::size_t keptSize = 0;
bool atExit = false;

void releaseKept()
{
    if (kept != nullptr) {
        mxFree(kept);
    }
    kept = nullptr;
    keptSize = 0;
}

}  // namespace

double* takeWork(std::size_t& doubles, bool& fresh)
{
    fresh = kept == nullptr || keptSize < doubles;
    if (!fresh) {
        doubles = keptSize;
        return kept;
    }
    // Calls that grow a little each time (a hybrid run's steps) take half as
    // much again, so that the next ones find it big enough.
    if (kept != nullptr && doubles < keptSize + keptSize / 2 && keptSize + keptSize / 2 <= keptLimit) {
        doubles = keptSize + keptSize / 2;
    }
    return static_cast<double*>(mxMalloc(static_cast<mwSize>((doubles > 0 ? doubles : 1) * sizeof(double))));
}

void keepWork(double* work, std::size_t doubles, bool fresh)
{
    if (!fresh) {
        return;
    }
    if (doubles > keptLimit) {
        mxFree(work);
        return;
    }
    releaseKept();
    mexMakeMemoryPersistent(work);
    kept = work;
    keptSize = doubles;
    if (!atExit) {
        mexAtExit(releaseKept);
        atExit = true;
    }
}

void dropWork(double* work, bool fresh)
{
    if (fresh && work != nullptr) {
        mxFree(work);
    }
}
