// SPDX-License-Identifier: BSD-3-Clause
//
// The Gram-Schmidt loops on eight doubles per AVX-512 register.  Compiled
// for that target function by function (the rest of the build stays
// baseline x86-64) and run only where the processor and the operating
// system have AVX-512F (reorthDispatch.cpp).  Eight columns, one register
// of partial sums each, in flight.
#include "lanes.h"

// gcc's AVX-512 intrinsics start some results from a self-initialised
// _mm512_undefined_pd(), which its own uninitialised-value warnings flag
// once inlined here (gcc 12); the values are all defined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#if defined(BANDQR_HAS_AVX512)
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX512
#include "reorthBody.h"

namespace bandqr {
namespace detail {

const ReorthPath reorthAvx512Path = {"avx512", ReorthBody<Avx512Lanes, 8>::dots,
                                     ReorthBody<Avx512Lanes, 8>::update};

}  // namespace detail
}  // namespace bandqr
#endif
