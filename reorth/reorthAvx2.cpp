// SPDX-License-Identifier: BSD-3-Clause
//
// The Gram-Schmidt loops on four doubles per AVX2 register.  Compiled for
// that target function by function (the rest of the build stays baseline
// x86-64) and run only where the processor has AVX2 (reorthDispatch.cpp).
// Four columns, eight registers of partial sums, in flight.
#include "lanes.h"

#if defined(BANDQR_X86_64)
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX2
#include "reorthBody.h"

namespace bandqr {
namespace detail {

const ReorthPath reorthAvx2Path = {"avx2", ReorthBody<Avx2Lanes, 4>::dots, ReorthBody<Avx2Lanes, 4>::update};

}  // namespace detail
}  // namespace bandqr
#endif
