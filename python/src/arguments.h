// SPDX-License-Identifier: BSD-3-Clause
//
// Python arguments as contiguous float64 data, or an exception that names
// the argument: TypeError for what is not an array of real numbers,
// ValueError for a shape or a value that does not fit.
//
// Anything NumPy turns into an array is taken (arrays of any real numeric
// dtype but bool, lists, scalars, buffers), converted with one copy at most
// when it is not already contiguous float64.  The converted array is held by
// the returned object, so the data stays valid while the kernel runs with
// the GIL released.
#ifndef BANDQR_PYTHON_ARGUMENTS_H
#define BANDQR_PYTHON_ARGUMENTS_H

#include <cstddef>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace py = pybind11;

// A vector: 0-d (one entry), 1-D, or 2-D with one row or one column.
struct Vector {
    py::array array;  // C-contiguous float64, holds the data
    const double* data;
    std::ptrdiff_t length;
};

// A K-by-2 rotation table, column-major (c in column 0, s in column 1).
struct Table {
    py::array array;  // Fortran-ordered float64, holds the data
    const double* data;
    std::ptrdiff_t rows;
};

// An array of real numbers: the object as a NumPy array of its own dtype,
// TypeError if it is none.
py::array realArray(py::handle object, const char* name);

Vector vectorArgument(py::handle object, const char* name);
Table tableArgument(py::handle object, const char* name);
// The two shapes of B: upper n-by-n (extraRow 0) and lower (n+1)-by-n
// (extraRow 1), whose stacked matrix [B; mu*I], table and delta have one
// row, one rotation and one entry more.
struct Bidiagonal {
    Vector gamma;
    Vector delta;
    std::ptrdiff_t n;
};
// gamma (n >= 1 entries), then delta: n-1+extraRow entries.
Bidiagonal bidiagonalArguments(py::handle gamma, py::handle delta, std::ptrdiff_t extraRow);
// The right-hand side b of that B: n+extraRow entries.
Vector rhsArgument(py::handle b, std::ptrdiff_t n, std::ptrdiff_t extraRow);
// ValueError "<name> must have finite entries" where one is not.
void requireFinite(const Vector& v, const char* name);

// One real number: a Python or NumPy scalar, or an array of one entry.
double scalarArgument(py::handle object, const char* name);
// A non-negative integer (operator.index), bool refused.
std::ptrdiff_t countArgument(py::handle object, const char* name);
// One of the strings given, e.g. shape: "upper" or "lower"; the index of
// the one it is.
int choiceArgument(py::handle object, const char* name, const char* first, const char* second);

// "(2, 3)", "(5,)", "()".
std::string shapeText(const py::array& a);

[[noreturn]] void raiseValue(const std::string& message);
[[noreturn]] void raiseType(const std::string& message);

#endif
