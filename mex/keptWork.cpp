// SPDX-License-Identifier: BSD-3-Clause
#include "keptWork.h"

#include "mex.h"

namespace bandqr::detail {

namespace {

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

std::size_t keptWorkBytes()
{
    return keptSize * sizeof(double);
}

double* takeWork(std::size_t& doubles, bool& fresh, std::size_t limitBytes)
{
    fresh = kept == nullptr || keptSize < doubles;
    if (!fresh) {
        doubles = keptSize;
        return kept;
    }
    // Calls that grow a little each time (a hybrid run's steps) take half as
    // much again, so that the next ones find it big enough.
    const std::size_t limit = limitBytes / sizeof(double);
    if (kept != nullptr && doubles < keptSize + keptSize / 2 && keptSize + keptSize / 2 <= limit) {
        doubles = keptSize + keptSize / 2;
    }
    // The kept block is too small: it goes first, so that the two are never
    // held at once (a caller counts the kept block as memory it can have).
    releaseKept();
    return static_cast<double*>(mxMalloc(static_cast<mwSize>((doubles > 0 ? doubles : 1) * sizeof(double))));
}

void keepWork(double* work, std::size_t doubles, bool fresh, std::size_t limitBytes)
{
    if (!fresh) {
        return;
    }
    if (doubles > limitBytes / sizeof(double)) {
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

}  // namespace bandqr::detail
