// SPDX-License-Identifier: BSD-3-Clause
//
// The gateway both choice modules run:
//
//   [mu, info] = f(gamma, delta, b, rule, options)
//   [mu, info, row] = f(gamma, delta, b, rule, options, history)   (lower only)
//
// The first form is the choice of mu on B = (gamma, delta) (choose.h); the
// second a step of a hybrid run (hybridStep.h), B_j lower, history the
// (j-1)-by-13 rows of the steps before, row the step's own; with
// options.grid 1 (a history of j - 1 rows) info is the step's own choice
// with the rule on the whole grid (hybridStepChoice), as the first form's.  rule is 'gcv',
// 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed'; options a struct
// whose fields (each optional unless the rule needs it) are the settings
// of choose.h and hybridStep.h.  A choice that cannot be made is no error
// of the module: info.failure names the argument at fault and info.message
// says why, mu is NaN.
#ifndef BANDQR_REGPARAM_GATEWAY_H
#define BANDQR_REGPARAM_GATEWAY_H

#include "choose.h"
#include "family.h"
#include "mex.h"

namespace bandqr::detail {

using ChooseKernel = int (*)(std::ptrdiff_t, const double*, const double*, const double*,
                             const ChoiceSettings&, const ChoiceGrid&, ChoiceResult&, double*);

// Checks, in order: the counts, gamma, delta, b (finite values), rule,
// options (a 1-by-1 struct, each field known and of its kind, the fields
// the rule needs present), history; then creates the outputs and the work
// and calls the choice once.  Every failure happens before anything is
// handed back, and the host frees what the call made.
// A hybrid step (history given) is the lower family's alone.
void regparamGateway(const char* module, const Family& family, ChooseKernel kernel, int nlhs, mxArray* plhs[],
                     int nrhs, const mxArray* prhs[]);

}  // namespace bandqr::detail

#endif
