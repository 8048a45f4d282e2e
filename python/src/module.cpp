// SPDX-License-Identifier: BSD-3-Clause
//
// bandqr._core: the compiled kernels for the Python package bandqr, which
// wraps them (named tuples, help, plots).  Built from the same sources as
// the MEX modules; BANDQR_VERSION comes from the file VERSION.
#include <pybind11/pybind11.h>

#include "arguments.h"
#include "bindings.h"

#ifndef BANDQR_VERSION
#error "BANDQR_VERSION must be defined by the build (the contents of VERSION)"
#endif

PYBIND11_MODULE(_core, m)
{
    m.doc() = "bandqr's compiled kernels; use the package bandqr.";
    m.attr("__version__") = BANDQR_VERSION;
    // The package's own argument rule for vectors, for its Python functions.
    m.def(
        "as_vector",
        [](py::handle object, const char* name) {
            Vector v = vectorArgument(object, name);
            return v.array.reshape({v.length});
        },
        py::arg("object"), py::arg("name"));
    bindKernels(m);
    bindSweep(m);
    bindChoice(m);
    bindOptions(m);
    bindBidiagonalise(m);
    bindHybridReport(m);
}
