// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of the sweep's SIMD path, made once per process at run time.
//
// AVX2 needs the processor's flag and the operating system's saving of the
// 256-bit registers (OSXSAVE and the XMM and YMM bits of XCR0); AVX-512F
// its flag and the saving of the mask and 512-bit registers as well (the
// opmask, ZMM_Hi256 and Hi16_ZMM bits).  SSE2 is part of x86-64.
//
// Eight lanes pay only where the divider and the square-root unit take
// them at about the cost of four: the sweep waits on those units, so on a
// processor whose 512-bit division costs twice the 256-bit one (as on many
// that have AVX-512) the AVX-512 path gains little and gives up clock.  So
// the first call times the units on both paths (dividerProbe.h, some tens
// of microseconds, the best of several tries each, the two interleaved) and
// takes AVX-512 only if a lane costs it at most `widerPays` of what it
// costs AVX2.  The choice never changes a result: every path gives the
// same bits.
//
// BANDQR_SIMD=scalar|sse2|avx2|avx512 in the environment chooses a path
// instead, if this processor runs it (so every path can be tested on one
// machine); any other value is ignored.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "batch.h"

#if defined(__x86_64__) || defined(_M_X64)
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace bandqr::detail {

namespace {

#if defined(BANDQR_HAS_AVX512)
constexpr double widerPays = 0.75;
constexpr int probeRounds = 256;
constexpr int probeTries = 7;
#endif

struct Features {
    bool avx2 = false;
    bool avx512 = false;
};

#if defined(__x86_64__) || defined(_M_X64)
Features processorFeatures()
{
    Features f;
    unsigned int r[4] = {0, 0, 0, 0};  // eax, ebx, ecx, edx
    unsigned long long xcr0 = 0;
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) {
        return f;
    }
    __cpuid(info, 1);
    const bool osxsave = (info[2] & (1 << 27)) != 0;
    const bool avx = (info[2] & (1 << 28)) != 0;
    if (!osxsave || !avx) {
        return f;
    }
    xcr0 = _xgetbv(0);
    __cpuidex(info, 7, 0);
    r[1] = static_cast<unsigned int>(info[1]);
#else
    if (__get_cpuid_max(0, nullptr) < 7) {
        return f;
    }
    __get_cpuid(1, &r[0], &r[1], &r[2], &r[3]);
    const bool osxsave = (r[2] & (1u << 27)) != 0;
    const bool avx = (r[2] & (1u << 28)) != 0;
    if (!osxsave || !avx) {
        return f;
    }
    unsigned int low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
    __get_cpuid_count(7, 0, &r[0], &r[1], &r[2], &r[3]);
#endif
    const bool vectorRegistersSaved = (xcr0 & 0x6) == 0x6;
    const bool wideRegistersSaved = (xcr0 & 0xe6) == 0xe6;
    f.avx2 = vectorRegistersSaved && (r[1] & (1u << 5)) != 0;
    f.avx512 = f.avx2 && wideRegistersSaved && (r[1] & (1u << 16)) != 0;
    return f;
}
#endif

const char* requestedPath()
{
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    return std::getenv("BANDQR_SIMD");
}

#if defined(BANDQR_HAS_AVX512)
// The least time of a probe of `rounds` over the tries, in seconds per lane
// and step.
double laneCost(const SweepPath& path, double& keep)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int t = 0; t < probeTries; ++t) {
        const Clock::time_point start = Clock::now();
        keep += path.dividerProbe(probeRounds);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best / (static_cast<double>(probeRounds) * static_cast<double>(path.lanes));
}

bool widerPathPays(const SweepPath& wide, const SweepPath& narrow)
{
    if (wide.dividerProbe == nullptr || narrow.dividerProbe == nullptr) {
        return false;
    }
    double keep = 0.0;
    double wideCost = 1e300, narrowCost = 1e300;
    // Interleaved, so that a change of clock or load meets both alike.
    for (int round = 0; round < 3; ++round) {
        const double n = laneCost(narrow, keep);
        const double w = laneCost(wide, keep);
        narrowCost = n < narrowCost ? n : narrowCost;
        wideCost = w < wideCost ? w : wideCost;
    }
    // The lanes of the paths are groups of registers alike (four each), so
    // the cost per lane compares the registers' widths.
    return keep == keep && wideCost <= widerPays * narrowCost;
}
#endif

const SweepPath& measure()
{
    const SweepPath* paths[4];
    const int count = availablePaths(paths, 4);
    const SweepPath& widest = *paths[count - 1];
#if defined(BANDQR_HAS_AVX512)
    if (&widest == &avx512Path && !widerPathPays(avx512Path, avx2Path)) {
        return avx2Path;
    }
#endif
    return widest;
}

const SweepPath& choosePath()
{
    const SweepPath* paths[4];
    const int count = availablePaths(paths, 4);
    const char* requested = requestedPath();
    if (requested != nullptr) {
        for (int k = 0; k < count; ++k) {
            if (std::strcmp(requested, paths[k]->name) == 0) {
                return *paths[k];
            }
        }
    }
    return measuredPath();
}

}  // namespace

int availablePaths(const SweepPath* paths[], int capacity)
{
    int count = 0;
    if (count < capacity) {
        paths[count++] = &scalarPath;
    }
#if defined(__x86_64__) || defined(_M_X64)
    static const Features features = processorFeatures();
    if (count < capacity) {
        paths[count++] = &sse2Path;
    }
    if (count < capacity && features.avx2) {
        paths[count++] = &avx2Path;
    }
#if defined(BANDQR_HAS_AVX512)
    if (count < capacity && features.avx512) {
        paths[count++] = &avx512Path;
    }
#endif
#endif
    return count;
}

const SweepPath& measuredPath()
{
    static const SweepPath& measured = measure();
    return measured;
}

const SweepPath& sweepPath()
{
    static const SweepPath& chosen = choosePath();
    return chosen;
}

}  // namespace bandqr::detail
