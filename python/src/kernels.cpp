// SPDX-License-Identifier: BSD-3-Clause
//
// The eight single-mu kernels for Python: check and convert the arguments,
// create the outputs, call the kernel once with the GIL released.  The
// upper and lower variants of each differ only in extraRow (arguments.h)
// and the kernel called.
#include "bindings.h"

#include <string>

#include "arguments.h"
#include "factor.h"
#include "products.h"
#include "subst.h"

using namespace bandqr;

namespace {

using FactorKernel = void (*)(std::ptrdiff_t, const double*, const double*, double, double*, double*,
                              double*);
using ProductKernel = void (*)(std::ptrdiff_t, const double*, const double*, double*);
using SubstKernel = void (*)(std::ptrdiff_t, const double*, const double*, const double*, double*);

using Column = py::array_t<double>;
using ColumnMajor = py::array_t<double, py::array::f_style>;

// (Q, g, d): Q the (2n-1+extraRow)-by-2 table, g and d R's diagonal and
// superdiagonal.
py::tuple factor(std::ptrdiff_t extraRow, FactorKernel kernel, py::handle gamma, py::handle delta,
                 py::handle mu)
{
    const Bidiagonal B = bidiagonalArguments(gamma, delta, extraRow);
    const double damping = scalarArgument(mu, "mu");
    const std::ptrdiff_t n = B.n;
    ColumnMajor Q({2 * n - 1 + extraRow, std::ptrdiff_t(2)});
    Column g(n);
    Column d(n - 1);
    double* table = Q.mutable_data();
    double* diagonal = g.mutable_data();
    double* superdiagonal = d.mutable_data();
    {
        py::gil_scoped_release unlocked;
        kernel(n, B.gamma.data, B.delta.data, damping, table, diagonal, superdiagonal);
    }
    return py::make_tuple(Q, g, d);
}

// y = Q*x or Q'*x; x is checked before Q, since n comes from x.
Column product(std::ptrdiff_t extraRow, ProductKernel kernel, py::handle Q, py::handle x)
{
    const Vector v = vectorArgument(x, "x");
    const std::ptrdiff_t n = (v.length - extraRow) / 2;
    if (v.length != 2 * n + extraRow || (extraRow == 0 && n == 0)) {
        raiseValue(std::string("x must have ") +
                   (extraRow == 0 ? "2n entries, n >= 1, for an upper table"
                                  : "2n+1 entries, n >= 0, for a lower table") +
                   " (the rows of [B; mu*I]), not " + std::to_string(v.length));
    }
    const Table table = tableArgument(Q, "Q");
    const std::ptrdiff_t rows = 2 * n - 1 + extraRow;
    if (table.rows != rows) {
        raiseValue("Q must have " + std::string(extraRow == 0 ? "2n-1 = " : "2n = ") + std::to_string(rows) +
                   " rows for x of " + std::to_string(v.length) + " entries, not " +
                   std::to_string(table.rows));
    }
    Column y(v.length);
    double* out = y.mutable_data();
    {
        py::gil_scoped_release unlocked;
        kernel(n, table.data, v.data, out);
    }
    return y;
}

// y solves B*y = b, B square bidiagonal.
Column subst(SubstKernel kernel, py::handle gamma, py::handle delta, py::handle b)
{
    const Bidiagonal B = bidiagonalArguments(gamma, delta, 0);
    const Vector rhs = vectorArgument(b, "b");
    if (rhs.length != B.n) {
        raiseValue("b must have n = " + std::to_string(B.n) + " entries (the length of gamma), not " +
                   std::to_string(rhs.length));
    }
    Column y(B.n);
    double* out = y.mutable_data();
    {
        py::gil_scoped_release unlocked;
        kernel(B.n, B.gamma.data, B.delta.data, rhs.data, out);
    }
    return y;
}

}  // namespace

void bindKernels(py::module_& m)
{
    m.def(
        "factor_upper",
        [](py::handle gamma, py::handle delta, py::handle mu) {
            return factor(0, factorUpper, gamma, delta, mu);
        },
        py::arg("gamma"), py::arg("delta"), py::arg("mu"));
    m.def(
        "factor_lower",
        [](py::handle gamma, py::handle delta, py::handle mu) {
            return factor(1, factorLower, gamma, delta, mu);
        },
        py::arg("gamma"), py::arg("delta"), py::arg("mu"));
    m.def(
        "rotate_upper", [](py::handle Q, py::handle x) { return product(0, rotateUpper, Q, x); },
        py::arg("Q"), py::arg("x"));
    m.def(
        "rotate_upper_t", [](py::handle Q, py::handle x) { return product(0, rotateUpperT, Q, x); },
        py::arg("Q"), py::arg("x"));
    m.def(
        "rotate_lower", [](py::handle Q, py::handle x) { return product(1, rotateLower, Q, x); },
        py::arg("Q"), py::arg("x"));
    m.def(
        "rotate_lower_t", [](py::handle Q, py::handle x) { return product(1, rotateLowerT, Q, x); },
        py::arg("Q"), py::arg("x"));
    m.def(
        "subst_upper",
        [](py::handle gamma, py::handle delta, py::handle b) { return subst(substUpper, gamma, delta, b); },
        py::arg("gamma"), py::arg("delta"), py::arg("b"));
    m.def(
        "subst_lower",
        [](py::handle gamma, py::handle delta, py::handle b) { return subst(substLower, gamma, delta, b); },
        py::arg("gamma"), py::arg("delta"), py::arg("b"));
}
