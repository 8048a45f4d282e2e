// SPDX-License-Identifier: BSD-3-Clause
//
// The two families of stacked matrices [B; mu*I] and what their gateways check.
//
// Upper: B is n-by-n, the stack has 2n rows and its table 2n-1.
// Lower: B is (n+1)-by-n, one row more, so the stack has 2n+1 rows, the table
//        2n, and delta n entries instead of n-1.
// Everything else about the two families is the same, and the gateways take
// the difference from here.
#ifndef BANDQR_FAMILY_H
#define BANDQR_FAMILY_H

#include <cstddef>

namespace bandqr::detail {

struct Family {
    std::ptrdiff_t extraRow;  // rows of B beyond n
    const char* deltaMessage;
    const char* xMessage;      // vector of 2n + extraRow entries
    const char* tableMessage;  // table of 2n + extraRow - 1 rows
};

extern const Family upperFamily;
extern const Family lowerFamily;

}  // namespace bandqr::detail

#endif
