// SPDX-License-Identifier: BSD-3-Clause
#include "arguments.h"

#include <cmath>
#include <cstdint>

namespace {

std::string typeName(py::handle object)
{
    return Py_TYPE(object.ptr())->tp_name;
}

template <int Order> py::array asFloat64(const py::array& a)
{
    auto converted = py::array_t<double, Order | py::array::forcecast>::ensure(a);
    if (!converted) {
        throw py::error_already_set();
    }
    return std::move(converted);
}

}  // namespace

void raiseValue(const std::string& message)
{
    throw py::value_error(message);
}

void raiseType(const std::string& message)
{
    throw py::type_error(message);
}

std::string shapeText(const py::array& a)
{
    std::string text = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) {
        text += (d > 0 ? ", " : "") + std::to_string(a.shape(d));
    }
    return text + (a.ndim() == 1 ? ",)" : ")");
}

py::array realArray(py::handle object, const char* name)
{
    py::array a = py::isinstance<py::array>(object) ? py::reinterpret_borrow<py::array>(object)
                                                    : py::array::ensure(object);
    if (!a) {
        raiseType(std::string(name) + " must be an array of real numbers, not " + typeName(object));
    }
    const char kind = a.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        raiseType(std::string(name) + " must hold real numbers, not " + std::string(py::str(a.dtype())) +
                  (kind == 'b' ? " (bool)" : ""));
    }
    return a;
}

Vector vectorArgument(py::handle object, const char* name)
{
    py::array a = realArray(object, name);
    const bool vector = a.ndim() <= 1 || (a.ndim() == 2 && (a.shape(0) == 1 || a.shape(1) == 1));
    if (!vector) {
        raiseValue(std::string(name) +
                   " must be a vector (1-D, or 2-D with one row or one column), not an array of shape " +
                   shapeText(a));
    }
    py::array data = asFloat64<py::array::c_style>(a);
    const auto* first = static_cast<const double*>(data.data());
    return {data, first, static_cast<std::ptrdiff_t>(data.size())};
}

Table tableArgument(py::handle object, const char* name)
{
    py::array a = realArray(object, name);
    if (a.ndim() != 2 || a.shape(1) != 2) {
        raiseValue(std::string(name) + " must be a rotation table, an array of shape (K, 2), not " +
                   shapeText(a));
    }
    py::array data = asFloat64<py::array::f_style>(a);
    const auto* first = static_cast<const double*>(data.data());
    return {data, first, static_cast<std::ptrdiff_t>(data.shape(0))};
}

double scalarArgument(py::handle object, const char* name)
{
    if (PyFloat_CheckExact(object.ptr())) {
        return PyFloat_AS_DOUBLE(object.ptr());
    }
    py::array a = realArray(object, name);
    if (a.size() != 1 || a.ndim() > 2) {
        raiseValue(std::string(name) + " must be a real scalar, not an array of shape " + shapeText(a));
    }
    return static_cast<const double*>(asFloat64<py::array::c_style>(a).data())[0];
}

std::ptrdiff_t countArgument(py::handle object, const char* name)
{
    const std::string what = std::string(name) + " must be an integer >= 0";
    // NumPy's bool is no Python bool, but operator.index takes it as 0 or 1.
    if (PyBool_Check(object.ptr()) || py::isinstance(object, py::module_::import("numpy").attr("bool_"))) {
        raiseType(what + ", not bool");
    }
    PyObject* index = PyNumber_Index(object.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        raiseType(what + ", not " + typeName(object));
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (overflow < 0 || (overflow == 0 && value < 0)) {
        raiseValue(what + ", not " + std::string(py::str(object)));
    }
    // Counts beyond what any machine has are as good as the largest.
    return overflow > 0 ||
                   static_cast<unsigned long long>(value) > static_cast<unsigned long long>(PTRDIFF_MAX)
               ? PTRDIFF_MAX
               : static_cast<std::ptrdiff_t>(value);
}

int choiceArgument(py::handle object, const char* name, const char* first, const char* second)
{
    const std::string what = std::string(name) + " must be '" + first + "' or '" + second + "'";
    if (!PyUnicode_Check(object.ptr())) {
        raiseType(what + ", not " + typeName(object));
    }
    const std::string value = py::str(object);
    if (value == first) {
        return 0;
    }
    if (value == second) {
        return 1;
    }
    raiseValue(what + ", not '" + value + "'");
}

Bidiagonal bidiagonalArguments(py::handle gamma, py::handle delta, std::ptrdiff_t extraRow)
{
    Vector g = vectorArgument(gamma, "gamma");
    const std::ptrdiff_t n = g.length;
    if (n < 1) {
        raiseValue("gamma must have at least one entry");
    }
    Vector d = vectorArgument(delta, "delta");
    const std::ptrdiff_t expected = n - 1 + extraRow;
    if (d.length != expected) {
        const std::string counts = std::to_string(expected) + " entries for " +
                                   (extraRow == 0 ? "a square n-by-n B" : "a lower (n+1)-by-n B") +
                                   " of n = " + std::to_string(n) + " (the length of gamma), not " +
                                   std::to_string(d.length);
        raiseValue(std::string("delta must have ") + (extraRow == 0 ? "n-1 = " : "n = ") + counts);
    }
    return {g, d, n};
}

Vector rhsArgument(py::handle b, std::ptrdiff_t n, std::ptrdiff_t extraRow)
{
    Vector rhs = vectorArgument(b, "b");
    if (rhs.length != n + extraRow) {
        raiseValue(std::string("b must have ") + (extraRow == 0 ? "n = " : "n+1 = ") +
                   std::to_string(n + extraRow) + " entries for " +
                   (extraRow == 0 ? "an upper n-by-n B" : "a lower (n+1)-by-n B") +
                   " of n = " + std::to_string(n) + ", not " + std::to_string(rhs.length));
    }
    return rhs;
}

void requireFinite(const Vector& v, const char* name)
{
    for (std::ptrdiff_t i = 0; i < v.length; ++i) {
        if (!std::isfinite(v.data[i])) {
            raiseValue(std::string(name) + " must have finite entries, not " +
                       std::string(py::str(py::float_(v.data[i]))) + " (" + name + "[" + std::to_string(i) +
                       "])");
        }
    }
}
