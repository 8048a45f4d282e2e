// SPDX-License-Identifier: BSD-3-Clause
//
// The declarations of MATLAB's MEX API that the gateways use under
// MATLAB_MEX_FILE and that the embedded host's mex.h does not declare, with
// the signatures of MATLAB's matrix.h and mex.h, so that code compiles
// (-fsyntax-only) where no MATLAB is installed.  Force-included after the
// host's mex.h; nothing here is defined or linked.
#ifndef BANDQR_TESTS_MATLAB_API_H
#define BANDQR_TESTS_MATLAB_API_H

#include "mex.h"

mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* functionName);
double mxGetScalar(const mxArray* pm);
void mxDestroyArray(mxArray* pm);

#endif
