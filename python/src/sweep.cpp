// SPDX-License-Identifier: BSD-3-Clause
//
// The many-mu sweep for Python: the arguments of tikhonov checked in the
// order shape, gamma, delta, b, mu, solutions, threads, out; the outputs
// created by NumPy (X the caller's where out is given); the kernel, then
// the GCV function and the curvature, run with the GIL released, on a work
// buffer of the call's own.
#include "bindings.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "platform.h"
#include "solveMany.h"
#include "sweepCurves.h"
#include "workPool.h"

using namespace bandqr;

namespace {

using Column = py::array_t<double>;
using ColumnMajor = py::array_t<double, py::array::f_style>;

const char* const solutionsWhat = "solutions must be 'all', 'none' or indices into mu (integers)";

// The 0-based indices of the solutions asked for.
std::vector<std::ptrdiff_t> solutionIndices(py::handle solutions, std::ptrdiff_t k)
{
    std::vector<std::ptrdiff_t> which;
    if (PyUnicode_Check(solutions.ptr())) {
        const std::string word = py::str(solutions);
        if (word == "all") {
            for (std::ptrdiff_t j = 0; j < k; ++j) {
                which.push_back(j);
            }
        } else if (word != "none") {
            raiseValue(std::string(solutionsWhat) + ", not '" + word + "'");
        }
        return which;
    }
    py::array a = py::isinstance<py::array>(solutions) ? py::reinterpret_borrow<py::array>(solutions)
                                                       : py::array::ensure(solutions);
    if (!a) {
        raiseType(std::string(solutionsWhat) + ", not " + Py_TYPE(solutions.ptr())->tp_name);
    }
    const char kind = a.dtype().kind();
    const bool numeric = kind == 'i' || kind == 'u' || kind == 'f';
    if (!(kind == 'i' || kind == 'u' || (numeric && a.size() == 0))) {
        raiseType(std::string(solutionsWhat) + ", not an array of " + std::string(py::str(a.dtype())));
    }
    if (a.ndim() > 2 || (a.ndim() == 2 && a.shape(0) != 1 && a.shape(1) != 1)) {
        raiseValue(std::string(solutionsWhat) + ", a vector, not an array of shape " + shapeText(a));
    }
    auto outOfRange = [k](const std::string& shown) {
        raiseValue("solutions must hold indices from 0 to len(mu)-1 = " + std::to_string(k - 1) + ", not " +
                   shown);
    };
    if (kind == 'u') {
        // Unsigned: read as such, so that 2**64-1 is not shown as -1.
        const auto indices = py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>::ensure(a);
        if (!indices) {
            throw py::error_already_set();
        }
        for (py::ssize_t c = 0; c < indices.size(); ++c) {
            const std::uint64_t i = indices.data()[c];
            if (i >= static_cast<std::uint64_t>(k)) {
                outOfRange(std::to_string(i));
            }
            which.push_back(static_cast<std::ptrdiff_t>(i));
        }
        return which;
    }
    const auto indices = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!indices) {
        throw py::error_already_set();
    }
    const std::int64_t* data = indices.data();
    for (py::ssize_t c = 0; c < indices.size(); ++c) {
        const std::int64_t i = data[c];
        if (i < 0 || i >= k) {
            outOfRange(std::to_string(i));
        }
        which.push_back(static_cast<std::ptrdiff_t>(i));
    }
    return which;
}

bool overlaps(const double* a, std::ptrdiff_t aCount, const double* b, std::ptrdiff_t bCount)
{
    const auto aStart = reinterpret_cast<std::uintptr_t>(a);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b);
    return aCount > 0 && bCount > 0 && aStart < bStart + std::uintptr_t(bCount) * sizeof(double) &&
           bStart < aStart + std::uintptr_t(aCount) * sizeof(double);
}

// The caller's array for X: float64, Fortran-ordered, writeable, of shape
// (n, count), sharing no memory with the inputs (the sweep reads them as
// it writes X).
ColumnMajor outArgument(py::handle out, std::ptrdiff_t n, std::ptrdiff_t count,
                        std::initializer_list<const Vector*> inputs)
{
    const std::string wanted = "out must be a writeable float64 array in Fortran order of shape "
                               "(n, number of solutions) = (" +
                               std::to_string(n) + ", " + std::to_string(count) + ")";
    if (!py::isinstance<py::array>(out)) {
        raiseType(wanted + ", not " + Py_TYPE(out.ptr())->tp_name);
    }
    const auto a = py::reinterpret_borrow<py::array>(out);
    // Equal, not the same object: an array unpickled (multiprocessing,
    // dask) carries a dtype of its own.  A non-native byte order is not
    // equal.
    if (!a.dtype().equal(py::dtype::of<double>())) {
        raiseType(wanted + ", not an array of " + std::string(py::str(a.dtype())));
    }
    if (a.ndim() != 2 || a.shape(0) != n || a.shape(1) != count) {
        raiseValue(wanted + ", not of shape " + shapeText(a));
    }
    if (!(a.flags() & py::array::f_style)) {
        raiseValue(wanted + ", not one in C order or strided");
    }
    if (!a.writeable()) {
        raiseValue(wanted + ", not a read-only one");
    }
    const auto X = py::reinterpret_borrow<ColumnMajor>(out);
    for (const Vector* v : inputs) {
        if (overlaps(X.data(), n * count, v->data, v->length)) {
            raiseValue("out must not share memory with gamma, delta, b or mu");
        }
    }
    return X;
}

py::tuple tikhonov(py::handle gamma, py::handle delta, py::handle b, py::handle mu, py::handle shape,
                   py::handle solutions, py::handle threads, py::handle outputX)
{
    const std::ptrdiff_t extraRow = choiceArgument(shape, "shape", "upper", "lower");
    const Bidiagonal B = bidiagonalArguments(gamma, delta, extraRow);
    requireFinite(B.gamma, "gamma");
    requireFinite(B.delta, "delta");
    const std::ptrdiff_t n = B.n;
    const Vector rhs = rhsArgument(b, n, extraRow);
    requireFinite(rhs, "b");
    const Vector values = vectorArgument(mu, "mu");
    const std::ptrdiff_t k = values.length;
    if (k < 1) {
        raiseValue("mu must have at least one value");
    }
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        if (!(values.data[j] >= 0.0) || std::isinf(values.data[j])) {
            raiseValue("mu must hold finite values >= 0, not " +
                       std::string(py::str(py::float_(values.data[j]))) + " (mu[" + std::to_string(j) + "])");
        }
    }
    const std::vector<std::ptrdiff_t> which = solutionIndices(solutions, k);
    const std::ptrdiff_t requested = countArgument(threads, "threads");

    const auto count = static_cast<std::ptrdiff_t>(which.size());
    const int asked = requested > 1000000 ? 1000000 : static_cast<int>(requested);
    int threadCount = solveManyThreads(n, k, asked);
    std::size_t workSize = solveManyWorkSize(n, k, threadCount);
    if (workSize > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(double)) {
        throw std::bad_alloc();
    }
    // Large calls: the buffers' budget follows the outputs and the memory the
    // machine can give (the pool's buffers counted as the process's own), as
    // in the MEX gateway; a call beyond it raises MemoryError before
    // anything is made.
    const double outputBytes = (static_cast<double>(n) * static_cast<double>(count) +
                                7.0 * static_cast<double>(k)) *
                               sizeof(double);
    std::size_t keepBytes = solveManyBudget(0.0, SIZE_MAX);
    if (outputBytes + static_cast<double>(workSize) * sizeof(double) >= 67108864.0) {
        const std::size_t free = availableMemory();
        const std::size_t available = free == SIZE_MAX ? SIZE_MAX : free + pooledWorkBytes();
        const double outputsHere = outputX.is_none() ? outputBytes
                                                     : 7.0 * static_cast<double>(k) * sizeof(double);
        if (outputsHere >= static_cast<double>(available)) {
            throw std::bad_alloc();
        }
        keepBytes = solveManyBudget(outputBytes, available);
        const std::size_t room = available == SIZE_MAX ? SIZE_MAX
                                                       : available - static_cast<std::size_t>(outputsHere);
        threadCount = solveManyThreadsWithin(n, k, asked, room, keepBytes);
        if (threadCount == 0) {
            throw std::bad_alloc();
        }
        workSize = solveManyWorkSize(n, k, threadCount);
    }
    // Every column written, into the caller's array or a new one.
    ColumnMajor X = outputX.is_none() ? ColumnMajor({n, count})
                                      : outArgument(outputX, n, count, {&B.gamma, &B.delta, &rhs, &values});
    Column rho(k), eta(k), trace(k), dEta2(k), residualTrace(k), gcv(k), curvature(k);
    const SweepOutputs out{rho.mutable_data(),   eta.mutable_data(),           trace.mutable_data(),
                           dEta2.mutable_data(), residualTrace.mutable_data(), X.mutable_data()};
    double* gcvData = gcv.mutable_data();
    double* curvatureData = curvature.mutable_data();
    const WorkLease work(workSize, keepBytes);
    int status;
    {
        py::gil_scoped_release unlocked;
        const auto kernel = extraRow == 0 ? solveManyUpper : solveManyLower;
        status = kernel(n, B.gamma.data, B.delta.data, rhs.data, k, values.data, count, which.data(), out,
                        threadCount, work.data());
        if (status == 0) {
            sweepGcv(k, out.rho, out.residualTrace, gcvData);
            sweepCurvature(k, values.data, out.rho, out.eta, out.dEta2, curvatureData);
        }
    }
    if (status != 0) {
        throw std::runtime_error("tikhonov could not start its threads");
    }
    return py::make_tuple(X, rho, eta, trace, dEta2, residualTrace, gcv, curvature);
}

}  // namespace

void bindSweep(py::module_& m)
{
    m.def("tikhonov", tikhonov, py::arg("gamma"), py::arg("delta"), py::arg("b"), py::arg("mu"),
          py::arg("shape"), py::arg("solutions"), py::arg("threads"), py::arg("out"));
}
