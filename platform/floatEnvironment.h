// SPDX-License-Identifier: BSD-3-Clause
//
// The caller's floating-point environment, for threads that work on its
// behalf: the C environment (rounding, exceptions) and, on x86-64, MXCSR
// (flush-to-zero and denormals-are-zero, which <cfenv> does not carry).  A
// worker adopts the caller's before it computes, so that a thread computes
// what the caller would.
#ifndef BANDQR_FLOAT_ENVIRONMENT_H
#define BANDQR_FLOAT_ENVIRONMENT_H

#include <cfenv>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace bandqr {
namespace detail {

struct FloatEnvironment {
    std::fenv_t environment;
#if defined(__x86_64__) || defined(_M_X64)
    unsigned int csr;
#endif
};

inline FloatEnvironment currentEnvironment()
{
    FloatEnvironment e;
    std::fegetenv(&e.environment);
#if defined(__x86_64__) || defined(_M_X64)
    e.csr = _mm_getcsr();
#endif
    return e;
}

inline void adopt(const FloatEnvironment& e)
{
    std::fesetenv(&e.environment);
#if defined(__x86_64__) || defined(_M_X64)
    _mm_setcsr(e.csr);
#endif
}

}  // namespace detail
}  // namespace bandqr

#endif
