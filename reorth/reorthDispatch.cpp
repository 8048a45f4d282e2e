// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of the Gram-Schmidt loops' SIMD path, made once per process at
// run time.  The processor's features are those the sweep reads
// (tikhonov/dispatch.cpp: a path of the same name runs where the sweep's
// does).  The loops wait on memory, not on a divider, so the widest path is
// the default.  BANDQR_SIMD=scalar|sse2|avx2|avx512 in the environment
// chooses another, if this processor runs it, as it does for the sweep; any
// other value is ignored.
#include <cstdlib>
#include <cstring>

#include "reorthPaths.h"

namespace bandqr {
namespace detail {

namespace {

const ReorthPath* const allPaths[] = {
    &reorthScalarPath,
#if defined(__x86_64__) || defined(_M_X64)
    &reorthSse2Path,
    &reorthAvx2Path,
#endif
#if defined(BANDQR_HAS_AVX512)
    &reorthAvx512Path,
#endif
};

const ReorthPath& choosePath()
{
    const ReorthPath* paths[4];
    const int count = availableReorthPaths(paths, 4);
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    const char* requested = std::getenv("BANDQR_SIMD");
    if (requested != nullptr) {
        for (int k = 0; k < count; ++k) {
            if (std::strcmp(requested, paths[k]->name) == 0) {
                return *paths[k];
            }
        }
    }
    return *paths[count - 1];
}

}  // namespace

int availableReorthPaths(const ReorthPath* paths[], int capacity)
{
    const SweepPath* runs[8];
    const int running = availablePaths(runs, 8);
    int count = 0;
    for (const ReorthPath* path : allPaths) {
        for (int k = 0; k < running && count < capacity; ++k) {
            if (std::strcmp(path->name, runs[k]->name) == 0) {
                paths[count++] = path;
                break;
            }
        }
    }
    return count;
}

const ReorthPath& reorthPath()
{
    static const ReorthPath& chosen = choosePath();
    return chosen;
}

}  // namespace detail
}  // namespace bandqr
