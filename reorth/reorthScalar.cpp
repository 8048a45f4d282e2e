// SPDX-License-Identifier: BSD-3-Clause
//
// The Gram-Schmidt loops on one double per lane: any processor.  Eight
// scalar partial sums of one column in flight.
#include "lanes.h"
#include "reorthBody.h"

namespace bandqr {
namespace detail {

const ReorthPath reorthScalarPath = {"scalar", ReorthBody<ScalarLanes, 1>::dots,
                                     ReorthBody<ScalarLanes, 1>::update};

}  // namespace detail
}  // namespace bandqr
