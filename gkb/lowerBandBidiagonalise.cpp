// SPDX-License-Identifier: BSD-3-Clause
//
// The Golub-Kahan driver (bidiagonalise.h) for MATLAB and Octave, in three
// calling forms told apart by the number of inputs:
//
//   [state, x, ask] = lowerBandBidiagonalise(b, n, k, reorth, keepU)
//       starts a run: x = b/||b||, ask 1 (x <- A'*x next) or 0 (b = 0);
//   [state, x, ask] = lowerBandBidiagonalise(state, U, V, y)
//       takes y, the product asked for, and returns the new vector x
//       (v(j) with ask 2, u(j+1) with ask 1 or 0, 0-by-1 where there is
//       none); y = [] ends the run by the caller's rule;
//   [gamma, delta, info] = lowerBandBidiagonalise(state)
//       the bidiagonal and the run's counters.
//
// The inputs are only read: U and V (m and n rows) are not copied, and the
// state comes back as a new array.  The caller stores x in its bases.
#include <cmath>
#include <cstring>
#include <vector>

#include "bidiagonalise.h"
#include "gateway.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

// Writes *value only when it returns true, so callers test the number after this call in the same
// || chain. NaN and Inf pass here; range is the caller's business.
bool scalarOf(const mxArray* a, double* value)
{
    if (!isRealDouble(a) || rowCount(a) != 1 || columnCount(a) != 1) {
        return false;
    }
    *value = dataOf(a)[0];
    return true;
}

bool isCount(double v)
{
    return v >= 0 && v == std::floor(v) && v <= 0x1p52;
}

// A length of 0 gives a 0-by-1 array and leaves data untouched.
mxArray* copyOf(const double* data, std::size_t length)
{
    mxArray* a = createMatrix(static_cast<std::ptrdiff_t>(length), 1);
    if (length > 0) {
        std::memcpy(dataOf(a), data, length * sizeof(double));
    }
    return a;
}

// Checks all five inputs before it creates an output, so a refused call leaves plhs as it was.
void start(mxArray* plhs[], const mxArray* prhs[])
{
    const std::ptrdiff_t m = rowCount(prhs[0]);
    if (m < 1 || columnCount(prhs[0]) != 1) {
        raiseError("b must be an m-by-1 matrix, m >= 1.");
        return;
    }
    if (!realDoubleOk(prhs[0], "b")) {
        return;
    }
    if (!finiteValues(prhs[0])) {
        raiseError("b must hold finite values.");
        return;
    }
    double n = 0, k = 0, keepU = 0;
    if (!scalarOf(prhs[1], &n) || !isCount(n) || n < 1) {
        raiseError("n must be a positive integer.");
        return;
    }
    // Inf needs its own branch because isCount refuses it; the sign test there turns -Inf away,
    // and NaN falls through to isCount and fails.
    if (!scalarOf(prhs[2], &k) || !(std::isinf(k) ? k > 0 : isCount(k) && k >= 1)) {
        raiseError("k must be a positive integer or Inf.");
        return;
    }
    const mxArray* reorth = prhs[3];
    // r stays null unless reorth is a real double 1-by-2 array, and the test below checks for null
    // before it reads r[0] or r[1]. A NaN flag differs from both 0 and 1 and is refused.
    const double* r = isRealDouble(reorth) && rowCount(reorth) == 1 && columnCount(reorth) == 2
                          ? dataOf(reorth)
                          : nullptr;
    if (r == nullptr || !(isCount(r[0]) || r[0] == INFINITY) || (r[1] != 0 && r[1] != 1)) {
        raiseError("reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1.");
        return;
    }
    if (!scalarOf(prhs[4], &keepU) || (keepU != 0 && keepU != 1)) {
        raiseError("keepU must be 0 or 1.");
        return;
    }
    const std::size_t rows = static_cast<std::size_t>(m);
    const std::size_t columns = static_cast<std::size_t>(n);
    // The state must be sized from the same rows, columns and k that bidiagonaliseStart receives,
    // since that call fills it. For m = 5, n = 3, k = 10, kmax is 3.
    const std::size_t kmax = bandqr::bidiagonaliseSteps(rows, columns, k);
    plhs[0] = createMatrix(static_cast<std::ptrdiff_t>(bandqr::bidiagonaliseStateLength(kmax)), 1);
    // bidiagonaliseStart turns b into u(1) in place, so it works on the output's copy and the
    // input b stays unchanged.
    plhs[1] = copyOf(dataOf(prhs[0]), rows);
    const int ask = bandqr::bidiagonaliseStart(dataOf(plhs[0]), rows, columns, k, r[0], r[1] != 0, keepU != 0,
                                               dataOf(plhs[1]));
    plhs[2] = mxCreateDoubleScalar(ask);
}

// The state input: a column the driver wrote.
const double* stateOf(const mxArray* a)
{
    // The order of the tests matters: bidiagonaliseStateOk reads the data as doubles, so class and
    // shape are settled first. The pointer returned points into the caller's input and must only
    // be read.
    const std::size_t length = static_cast<std::size_t>(rowCount(a));
    if (!isRealDouble(a) || columnCount(a) != 1 || rowCount(a) < 1 ||
        !bandqr::bidiagonaliseStateOk(dataOf(a), length)) {
        raiseError("state must be a state that lowerBandBidiagonalise returned.");
        return nullptr;
    }
    return dataOf(a);
}

// Answers one request: validates the bases and y against what the state says is pending, then
// advances a copy of the state.
void advance(mxArray* plhs[], const mxArray* prhs[])
{
    const double* state = stateOf(prhs[0]);
    if (state == nullptr) {
        return;
    }
    const std::size_t m = bandqr::bidiagonaliseRows(state);
    const std::size_t n = bandqr::bidiagonaliseColumns(state);
    std::size_t uColumns = 0, vColumns = 0;
    bandqr::bidiagonaliseColumnsRead(state, &uColumns, &vColumns);
    const mxArray* U = prhs[1];
    const mxArray* V = prhs[2];
    const mxArray* y = prhs[3];
    // The row count must match exactly because the driver steps through U with column stride m.
    // Extra columns are accepted, so the caller can allocate its bases once at full size.
    if (!isRealDouble(U) || static_cast<std::size_t>(rowCount(U)) != m ||
        static_cast<std::size_t>(columnCount(U)) < uColumns) {
        raiseError("U must be a real double matrix of m rows holding u(1), ..., u(j).");
        return;
    }
    if (!isRealDouble(V) || static_cast<std::size_t>(rowCount(V)) != n ||
        static_cast<std::size_t>(columnCount(V)) < vColumns) {
        raiseError("V must be a real double matrix of n rows holding v(1), ..., v(j-1).");
        return;
    }
    const int request = bandqr::bidiagonaliseRequest(state);
    // An empty y of any shape counts as the caller's rule, and its class is not checked.
    const bool rule = rowCount(y) * columnCount(y) == 0;
    // Length of the product and also of the new vector that replaces it: with m = 5 and n = 3,
    // A'*u and v(j) have 3 entries, A*v and u(j+1) have 5.
    const std::size_t rows = request == bandqr::bidiagonaliseTimesT ? n : m;
    if (!rule && request != bandqr::bidiagonaliseDone) {
        if (static_cast<std::size_t>(rowCount(y)) != rows || columnCount(y) != 1) {
            raiseError(request == bandqr::bidiagonaliseTimesT ? "y must be A'*u, an n-by-1 matrix."
                                                              : "y must be A*v, an m-by-1 matrix.");
            return;
        }
        if (!realDoubleOk(y, "y")) {
            return;
        }
        if (!finiteValues(y)) {
            raiseError("y must hold finite values.");
            return;
        }
    }
    const std::size_t length = static_cast<std::size_t>(rowCount(prhs[0]));
    // All changes go to this copy, so the input state still describes the run before the step and
    // can be answered again.
    plhs[0] = copyOf(state, length);
    double* next = dataOf(plhs[0]);
    int ask = bandqr::bidiagonaliseDone;
    // A state that was already finished also lands here, whatever y holds; its earlier stop reason
    // is kept.
    if (rule || request == bandqr::bidiagonaliseDone) {
        bandqr::bidiagonaliseStopByRule(next);
        plhs[1] = createMatrix(0, 1);
    } else {
        // Must be read before bidiagonaliseAdvance, which updates the count in next.
        const std::size_t before = bandqr::bidiagonaliseStepsDone(next);
        // The driver overwrites the product with the new vector, and y is an input, so the
        // exchange happens in a scratch copy.
        std::vector<double> x(dataOf(y), dataOf(y) + rows);
        // A basis from which nothing is read yet is passed as null, such as V in the first step,
        // so it may have no columns.
        ask = bandqr::bidiagonaliseAdvance(next, uColumns > 0 ? dataOf(U) : nullptr,
                                           vColumns > 0 ? dataOf(V) : nullptr, x.data());
        // A new vector: v(j), or u(j+1) once step j is done.
        const bool made = request == bandqr::bidiagonaliseTimesT
                              ? ask == bandqr::bidiagonaliseTimes
                              : bandqr::bidiagonaliseStepsDone(next) > before;
        // After A'*u a negligible alpha gives ask 0 and an empty x. After A*v ask cannot decide,
        // because the last step also returns 0 yet delivers u(j+1); a count rising from 2 to 3
        // shows that a vector was made.
        plhs[1] = made ? copyOf(x.data(), rows) : createMatrix(0, 1);
    }
    plhs[2] = mxCreateDoubleScalar(ask);
}

// The texts stand in the order of the bidiagonaliseStop codes 0 to 5, so a new code needs its text
// at the same position.
const char* stopText(int stop)
{
    static const char* const texts[] = {"k", "size", "alpha", "beta", "b", "rule"};
    return texts[stop];
}

// Only reads the state. With no step done, gamma and delta come back 0-by-1.
void results(mxArray* plhs[], const mxArray* prhs[])
{
    const double* state = stateOf(prhs[0]);
    if (state == nullptr) {
        return;
    }
    const std::size_t steps = bandqr::bidiagonaliseStepsDone(state);
    plhs[0] = copyOf(bandqr::bidiagonaliseAlpha(state), steps);
    plhs[1] = copyOf(bandqr::bidiagonaliseBeta(state), steps);
    const char* names[] = {"beta1",      "steps",     "most",          "stop",
                           "negligible", "threshold", "innerProducts", "reorthogonalised"};
    // The 8 must equal the number of entries in names, and each field set below must be listed
    // there. The struct takes ownership of the values, so they are not freed here.
    mxArray* info = mxCreateStructMatrix(1, 1, 8, names);
    mxSetField(info, 0, "beta1", mxCreateDoubleScalar(bandqr::bidiagonaliseBeta1(state)));
    mxSetField(info, 0, "steps", mxCreateDoubleScalar(static_cast<double>(steps)));
    mxSetField(info, 0, "most",
               mxCreateDoubleScalar(static_cast<double>(bandqr::bidiagonaliseMostSteps(state))));
    mxSetField(info, 0, "stop", mxCreateString(stopText(bandqr::bidiagonaliseStop(state))));
    mxSetField(info, 0, "negligible", mxCreateDoubleScalar(bandqr::bidiagonaliseNegligible(state)));
    mxSetField(info, 0, "threshold", mxCreateDoubleScalar(bandqr::bidiagonaliseThreshold(state)));
    mxSetField(info, 0, "innerProducts", mxCreateDoubleScalar(bandqr::bidiagonaliseInnerProducts(state)));
    mxSetField(info, 0, "reorthogonalised",
               mxCreateDoubleScalar(bandqr::bidiagonaliseReorthogonalised(state)));
    plhs[2] = info;
}

}  // namespace

// Requiring three outputs for each form lets start, advance and results fill plhs[0] to plhs[2]
// without checking nlhs; the input count likewise fixes which prhs entries they may read.
extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 1 && nrhs != 4 && nrhs != 5) {
        raiseError("lowerBandBidiagonalise requires one, four or five input arguments.");
        return;
    }
    if (nlhs != 3) {
        raiseError("lowerBandBidiagonalise requires three output arguments.");
        return;
    }
    if (nrhs == 5) {
        start(plhs, prhs);
    } else if (nrhs == 4) {
        advance(plhs, prhs);
    } else {
        results(plhs, prhs);
    }
}
