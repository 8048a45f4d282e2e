// SPDX-License-Identifier: BSD-3-Clause

#include "family.h"

#include "gateway.h"

namespace bandqr::detail {

const Family upperFamily = {0, deltaSquareMessage, "x must be an (2*n)-by-1 matrix.",
                            "Q must be an (2*n-1)-by-2 matrix."};
const Family lowerFamily = {1, deltaTallMessage, "x must be an (2*n+1)-by-1 matrix.",
                            "Q must be an (2*n)-by-2 matrix."};

}  // namespace bandqr::detail
