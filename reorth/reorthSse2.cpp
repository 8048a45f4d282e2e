// SPDX-License-Identifier: BSD-3-Clause
//
// The Gram-Schmidt loops on two doubles per SSE2 register: every x86-64
// processor.  Two columns, eight registers of partial sums, in flight.
#include "lanes.h"

#if defined(BANDQR_X86_64)
#include "reorthBody.h"

namespace bandqr {
namespace detail {

const ReorthPath reorthSse2Path = {"sse2", ReorthBody<Sse2Lanes, 2>::dots, ReorthBody<Sse2Lanes, 2>::update};

}  // namespace detail
}  // namespace bandqr
#endif
