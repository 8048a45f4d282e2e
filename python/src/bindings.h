// SPDX-License-Identifier: BSD-3-Clause
//
// The parts of the extension module bandqr._core, each adding its
// functions to the module.
#ifndef BANDQR_PYTHON_BINDINGS_H
#define BANDQR_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

void bindKernels(pybind11::module_& m);
void bindSweep(pybind11::module_& m);
void bindChoice(pybind11::module_& m);
void bindOptions(pybind11::module_& m);
void bindBidiagonalise(pybind11::module_& m);
void bindHybridReport(pybind11::module_& m);

#endif
