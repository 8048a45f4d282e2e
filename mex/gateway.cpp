// SPDX-License-Identifier: BSD-3-Clause
//
// Gateway helpers; see gateway.h.
#include "gateway.h"

#include <cmath>
#include <cstdio>

namespace bandqr::detail {

const char* const deltaSquareMessage = "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.";
const char* const deltaTallMessage = "delta must be an n-by-1 or a 1-by-n matrix.";

namespace {

const char* countWord(int count)
{
    static const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six"};
    return count >= 0 && count <= 6 ? words[count] : "more";
}

void raiseCountError(const char* module, int count, const char* kind)
{
    char message[128];
    std::snprintf(message, sizeof message, "%s requires %s %s argument%s.", module, countWord(count), kind,
                  count == 1 ? "" : "s");
    raiseError(message);
}

}  // namespace

void raiseError(const char* message)
{
    mexErrMsgTxt(message);
}

bool inputCountOk(const char* module, int nrhs, int inputs)
{
    if (nrhs != inputs) {
        raiseCountError(module, inputs, "input");
        return false;
    }
    return true;
}

bool countsOk(const char* module, int nlhs, int nrhs, int inputs, int outputs)
{
    if (!inputCountOk(module, nrhs, inputs)) {
        return false;
    }
    if (nlhs != outputs) {
        raiseCountError(module, outputs, "output");
        return false;
    }
    return true;
}

std::ptrdiff_t rowCount(const mxArray* a)
{
    return static_cast<std::ptrdiff_t>(mxGetM(a));
}

std::ptrdiff_t columnCount(const mxArray* a)
{
    return static_cast<std::ptrdiff_t>(mxGetN(a));
}

std::ptrdiff_t vectorLength(const mxArray* a)
{
    const std::ptrdiff_t m = rowCount(a);
    const std::ptrdiff_t n = columnCount(a);
    if ((m < n ? m : n) != 1) {
        return -1;
    }
    return m > n ? m : n;
}

bool isRealDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

bool finiteValues(const mxArray* a)
{
    const double* v = dataOf(a);
    const std::ptrdiff_t count = rowCount(a) * columnCount(a);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

bool bidiagonalValuesOk(const mxArray* gamma, const mxArray* delta, std::ptrdiff_t extraRow)
{
    const bool hasDelta = columnCount(gamma) * rowCount(gamma) - 1 + extraRow >= 1;
    if (!finiteValues(gamma) || (hasDelta && !finiteValues(delta))) {
        raiseError("gamma and delta must hold finite values.");
        return false;
    }
    return true;
}

bool rightHandSideValuesOk(const mxArray* b)
{
    if (!finiteValues(b)) {
        raiseError("b must hold finite values.");
        return false;
    }
    return true;
}

bool realDoubleOk(const mxArray* a, const char* name)
{
    if (!isRealDouble(a)) {
        char message[64];
        std::snprintf(message, sizeof message, "%s must be a real double matrix.", name);
        raiseError(message);
        return false;
    }
    return true;
}

bool rightHandSideOk(const mxArray* b, std::ptrdiff_t n, std::ptrdiff_t extraRow)
{
    if (rowCount(b) != n + extraRow || columnCount(b) != 1) {
        raiseError(extraRow == 0 ? "b must be an n-by-1 matrix." : "b must be an (n+1)-by-1 matrix.");
        return false;
    }
    return realDoubleOk(b, "b");
}

std::ptrdiff_t bidiagonalSize(const mxArray* gamma, const mxArray* delta, std::ptrdiff_t extraRow,
                              const char* deltaMessage)
{
    const std::ptrdiff_t n = vectorLength(gamma);
    if (n < 1) {
        raiseError("gamma must be an n-by-1 or a 1-by-n matrix.");
        return 0;
    }
    if (!realDoubleOk(gamma, "gamma")) {
        return 0;
    }
    const std::ptrdiff_t deltaLength = n - 1 + extraRow;
    if (deltaLength >= 1) {
        if (vectorLength(delta) != deltaLength) {
            raiseError(deltaMessage);
            return 0;
        }
        if (!realDoubleOk(delta, "delta")) {
            return 0;
        }
    }
    return n;
}

int hostThreadLimit()
{
#if defined(MATLAB_MEX_FILE)
    // With the trap, a failure comes back as an MException instead of
    // ending the call.
    mxArray* count = nullptr;
    mxArray* failure = mexCallMATLABWithTrap(1, &count, 0, nullptr, "maxNumCompThreads");
    if (failure != nullptr) {
        mxDestroyArray(failure);
        return 0;
    }
    double limit = 0.0;
    if (count != nullptr) {
        if (mxIsDouble(count) && !mxIsComplex(count) && mxGetNumberOfElements(count) == 1) {
            limit = mxGetScalar(count);
        }
        mxDestroyArray(count);
    }
    return limit >= 1.0 && limit <= 65536.0 ? static_cast<int>(limit) : 0;
#else
    return 0;
#endif
}

mxArray* createMatrix(std::ptrdiff_t m, std::ptrdiff_t n)
{
    return mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL);
}

double* dataOf(const mxArray* a)
{
    return mxGetPr(a);
}

}  // namespace bandqr::detail
