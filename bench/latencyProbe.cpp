// SPDX-License-Identifier: BSD-3-Clause
//
// seconds = latencyProbe(n): the time of n columns of the factor sweeps'
// critical path (latencyChain.h), measured inside the module, so that a
// benchmark in the host can compare a factor module with the bound.
#include <chrono>

#include "gateway.h"
#include "latencyChain.h"
#include "mex.h"

namespace {
volatile double sink;
volatile double constants[3] = {0.75, 1.0, 1.7};  // delta, mu, gamma
}  // namespace

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 1 || nlhs > 1 || mxGetM(prhs[0]) != 1 || mxGetN(prhs[0]) != 1) {
        mexErrMsgTxt("latencyProbe requires one scalar input and gives one output.");
    }
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(mxGetPr(prhs[0])[0]);
    const double delta = constants[0], mu = constants[1], gamma = constants[2];
    const auto start = std::chrono::steady_clock::now();
    sink = latencyChain(n, delta, mu, gamma);
    const auto stop = std::chrono::steady_clock::now();
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(plhs[0])[0] = std::chrono::duration<double>(stop - start).count();
}
