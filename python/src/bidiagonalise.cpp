// SPDX-License-Identifier: BSD-3-Clause
//
// The Golub-Kahan driver (gkb/bidiagonalise.h) for bandqr._gkb: the state a
// float64 array the package holds, the bases U and V its Fortran-ordered
// arrays, read in place, and x the column of U or V that carries a product
// in and the new vector out, written in place.  The driver runs with the
// GIL released.
#include "bindings.h"

#include <cmath>
#include <string>

#include "arguments.h"
#include "bidiagonalise.h"

namespace {

using Column = py::array_t<double>;

// A float64 array the driver may read (or write) in place: contiguous
// columns of rows entries (at least columns of them), no copy made.
double* inPlace(py::handle object, const char* name, std::size_t rows, std::size_t columns, bool writable)
{
    if (!py::isinstance<py::array>(object)) {
        throw py::type_error(std::string(name) + " must be a NumPy array");
    }
    py::array a = py::reinterpret_borrow<py::array>(object);
    const bool vector = a.ndim() == 1;
    const bool ok = a.dtype().is(py::dtype::of<double>()) && (vector || a.ndim() == 2) &&
                    (a.flags() & py::array::f_style) != 0 && (!writable || a.writeable()) &&
                    static_cast<std::size_t>(a.shape(0)) == rows &&
                    (vector ? columns <= 1 : static_cast<std::size_t>(a.shape(1)) >= columns);
    if (!ok) {
        throw py::value_error(std::string(name) + " must be a" + (writable ? " writable" : "") +
                              " Fortran-ordered float64 array of " + std::to_string(rows) +
                              " rows and at least " + std::to_string(columns) + " columns");
    }
    return static_cast<double*>(writable ? a.mutable_data() : const_cast<void*>(a.data()));
}

double* stateOf(py::handle object)
{
    if (!py::isinstance<py::array>(object)) {
        throw py::type_error("state must be a NumPy array");
    }
    py::array a = py::reinterpret_borrow<py::array>(object);
    if (!a.dtype().is(py::dtype::of<double>()) || a.ndim() != 1 || !a.writeable() ||
        (a.flags() & py::array::c_style) == 0 ||
        !bandqr::bidiagonaliseStateOk(static_cast<const double*>(a.data()),
                                      static_cast<std::size_t>(a.size()))) {
        throw py::value_error("state must be a state that gkb_start returned");
    }
    return static_cast<double*>(a.mutable_data());
}

py::tuple start(py::handle x, std::size_t n, double k, double fullSteps, bool partial, bool keepU)
{
    if (!py::isinstance<py::array>(x)) {
        throw py::type_error("x must be a NumPy array");
    }
    const std::size_t m = static_cast<std::size_t>(py::reinterpret_borrow<py::array>(x).shape(0));
    if (m < 1 || n < 1 || !(k >= 1) || std::isnan(fullSteps) || fullSteps < 0) {
        throw py::value_error("gkb_start needs m, n >= 1, k >= 1 and fullSteps >= 0");
    }
    double* u = inPlace(x, "x", m, 1, true);
    const std::size_t kmax = bandqr::bidiagonaliseSteps(m, n, k);
    Column state(static_cast<py::ssize_t>(bandqr::bidiagonaliseStateLength(kmax)));
    double* s = state.mutable_data();
    int ask = 0;
    {
        py::gil_scoped_release unlocked;
        ask = bandqr::bidiagonaliseStart(s, m, n, k, fullSteps, partial, keepU, u);
    }
    return py::make_tuple(state, ask, kmax);
}

// (ask, the steps done).
py::tuple advance(py::handle stateObject, py::handle U, py::handle V, py::handle x)
{
    double* s = stateOf(stateObject);
    const int request = bandqr::bidiagonaliseRequest(s);
    if (x.is_none() || request == bandqr::bidiagonaliseDone) {
        bandqr::bidiagonaliseStopByRule(s);
        return py::make_tuple(bandqr::bidiagonaliseDone, bandqr::bidiagonaliseStepsDone(s));
    }
    const std::size_t m = bandqr::bidiagonaliseRows(s);
    const std::size_t n = bandqr::bidiagonaliseColumns(s);
    std::size_t uColumns = 0, vColumns = 0;
    bandqr::bidiagonaliseColumnsRead(s, &uColumns, &vColumns);
    const double* u = inPlace(U, "U", m, uColumns, false);
    const double* v = inPlace(V, "V", n, vColumns, false);
    double* product = inPlace(x, "x", request == bandqr::bidiagonaliseTimesT ? n : m, 1, true);
    int ask = 0;
    {
        py::gil_scoped_release unlocked;
        ask = bandqr::bidiagonaliseAdvance(s, u, v, product);
    }
    return py::make_tuple(ask, bandqr::bidiagonaliseStepsDone(s));
}

// Views of alpha and beta in the state (kmax entries each, the first ones
// final once their step is done), and beta1.
py::tuple coefficients(py::handle stateObject)
{
    const double* s = stateOf(stateObject);
    const py::ssize_t kmax = static_cast<py::ssize_t>(bandqr::bidiagonaliseMostSteps(s));
    py::array alpha(py::dtype::of<double>(), {kmax}, {static_cast<py::ssize_t>(sizeof(double))},
                    bandqr::bidiagonaliseAlpha(s), stateObject);
    py::array beta(py::dtype::of<double>(), {kmax}, {static_cast<py::ssize_t>(sizeof(double))},
                   bandqr::bidiagonaliseBeta(s), stateObject);
    return py::make_tuple(alpha, beta, bandqr::bidiagonaliseBeta1(s));
}

py::dict results(py::handle stateObject)
{
    const double* s = stateOf(stateObject);
    static const char* const stops[] = {"k", "size", "alpha", "beta", "b", "rule"};
    const std::size_t steps = bandqr::bidiagonaliseStepsDone(s);
    Column alpha(static_cast<py::ssize_t>(steps)), beta(static_cast<py::ssize_t>(steps));
    for (std::size_t i = 0; i < steps; ++i) {
        alpha.mutable_data()[i] = bandqr::bidiagonaliseAlpha(s)[i];
        beta.mutable_data()[i] = bandqr::bidiagonaliseBeta(s)[i];
    }
    py::dict d;
    d["alpha"] = alpha;
    d["beta"] = beta;
    d["beta1"] = bandqr::bidiagonaliseBeta1(s);
    d["steps"] = steps;
    d["stop"] = stops[bandqr::bidiagonaliseStop(s)];
    d["negligible"] = bandqr::bidiagonaliseNegligible(s);
    d["threshold"] = bandqr::bidiagonaliseThreshold(s);
    d["innerProducts"] = static_cast<long long>(bandqr::bidiagonaliseInnerProducts(s));
    d["reorthogonalised"] = static_cast<long long>(bandqr::bidiagonaliseReorthogonalised(s));
    return d;
}

}  // namespace

void bindBidiagonalise(py::module_& m)
{
    m.def("gkb_start", &start, py::arg("x"), py::arg("n"), py::arg("k"), py::arg("full_steps"),
          py::arg("partial"), py::arg("keep_u"),
          "Starts a Golub-Kahan run: x (b) becomes u1 in place; (state, ask, kmax).");
    m.def("gkb_advance", &advance, py::arg("state"), py::arg("U"), py::arg("V"), py::arg("x"),
          "Takes the product asked for in x, which becomes the new vector in place; the next request "
          "(0 done, 1 A.T @ x, 2 A @ x) and the steps done.  x = None ends the run by the caller's rule.");
    m.def("gkb_coefficients", &coefficients, py::arg("state"),
          "(alpha, beta, beta1): views of the bidiagonal in the state, and ||b||.");
    m.def("gkb_budget", &bandqr::bidiagonaliseBudget, py::arg("m"), py::arg("n"),
          "The most steps whose bases V and U take at most 2^27 doubles.");
    m.def("gkb_results", &results, py::arg("state"), "The bidiagonal and the counters of a run.");
}
