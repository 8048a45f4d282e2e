// SPDX-License-Identifier: BSD-3-Clause
//
// A module that does nothing: what a call costs the host alone.
#include "gateway.h"
#include "mex.h"

extern "C" BANDQR_EXPORT void mexFunction(int, mxArray*[], int, const mxArray*[])
{}
