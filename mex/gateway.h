// SPDX-License-Identifier: BSD-3-Clause
//
// What every gateway shares: the count checks, the vector argument rule, the
// class check and the error call, over the MEX API.
//
// The same source builds against the embedded host's mex.h and against
// Octave's or MATLAB's.  Sizes are read as the host gives them and held in
// std::ptrdiff_t.  Every failing check raises its error with mexErrMsgTxt,
// which does not return; the helpers still report the failure (false, or a
// size of 0) so that a gateway never goes on past one.
#ifndef BANDQR_GATEWAY_H
#define BANDQR_GATEWAY_H

#include <cstddef>

#include "mex.h"

// mexFunction is the one symbol a module exports; the build hides the rest.
#if defined(_WIN32)
#define BANDQR_EXPORT __declspec(dllexport)
#else
#define BANDQR_EXPORT __attribute__((visibility("default")))
#endif

namespace bandqr::detail {

void raiseError(const char* message);

// Raises "<module> requires <inputs> input arguments." or "<module> requires
// <outputs> output argument(s)." unless the counts are exact, inputs first.
bool countsOk(const char* module, int nlhs, int nrhs, int inputs, int outputs);

// The input count alone: "<module> requires <inputs> input arguments."
bool inputCountOk(const char* module, int nrhs, int inputs);

std::ptrdiff_t rowCount(const mxArray* a);
std::ptrdiff_t columnCount(const mxArray* a);

// The vector argument rule: the larger of the two counts when the smaller is
// exactly 1, else -1.
std::ptrdiff_t vectorLength(const mxArray* a);

// Whether a is a real, full double array, the only kind whose data a
// kernel may read.
bool isRealDouble(const mxArray* a);

// Whether every entry of a real double array is finite.
bool finiteValues(const mxArray* a);

// Raises "<name> must be a real double matrix." unless isRealDouble(a).
bool realDoubleOk(const mxArray* a, const char* name);

// Checks gamma (first) and delta (second) of a bidiagonal matrix with n
// columns and n - 1 + extraRow off-diagonal entries, extraRow being 0 for a
// square B and 1 for a lower (n+1)-by-n one.  delta is examined only when it
// should hold at least one entry.  Returns n >= 1, or 0 after an error.
std::ptrdiff_t bidiagonalSize(const mxArray* gamma, const mxArray* delta, std::ptrdiff_t extraRow,
                              const char* deltaMessage);

// Checks the right-hand side of a bidiagonal problem with n columns: an
// (n + extraRow)-by-1 real double matrix.  Raises the first failing check's
// error and returns false.
bool rightHandSideOk(const mxArray* b, std::ptrdiff_t n, std::ptrdiff_t extraRow);

// The most threads the host lets a call use when the caller leaves the count
// to the module: MATLAB's maxNumCompThreads (1 under -singleCompThread), read
// through the MATLAB API; 0 (no limit of the host's) in other hosts.
int hostThreadLimit();

// Raises "gamma and delta must hold finite values." (delta read only when
// it should hold an entry) or "b must hold finite values." for the first
// that holds an Inf or a NaN, the three having passed their size and class
// checks; false after an error.
bool bidiagonalValuesOk(const mxArray* gamma, const mxArray* delta, std::ptrdiff_t extraRow);
bool rightHandSideValuesOk(const mxArray* b);

// A new real double m-by-n matrix.
mxArray* createMatrix(std::ptrdiff_t m, std::ptrdiff_t n);

// The data of an input or output that has passed its checks.
double* dataOf(const mxArray* a);

extern const char* const deltaSquareMessage;  // n-1 entries
extern const char* const deltaTallMessage;    // n entries

}  // namespace bandqr::detail

#endif
