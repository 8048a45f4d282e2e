// SPDX-License-Identifier: BSD-3-Clause
//
// hybrid_rule(...) and hybrid_report(...): a hybrid run's bookkeeping
// (hybridReport.h) in Python's spelling, for bandqr._hybrid.
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "hybridReport.h"
#include "hybridStep.h"

namespace py = pybind11;

namespace {

// Settles which stopping rule applies, from the method, the user's stop, tol and whether a noise
// level is known; the decision itself is left to hybridStopRule.
py::dict hybridRule(const std::string& method, py::object stop, double tol, bool hasNoise, bool kGiven)
{
    // None has no string form to cast to, so it becomes the empty string; a stop of None and a
    // stop of "" therefore reach hybridStopRule alike.
    const std::string given = stop.is_none() ? std::string() : stop.cast<std::string>();
    const std::string rule = bandqr::hybridStopRule(method.c_str(), given.c_str(), tol, hasNoise);
    py::dict d;
    d["rule"] = rule;
    // True only where no k was given and some rule is in force: rule "gcv" without k gives True,
    // "gcv" with k or "none" gives False.
    d["unbounded"] = !kGiven && rule != "none";
    return d;
}

py::dict hybridReport(const std::string& method, const std::string& rule, const std::string& ended,
                      const std::string& endedMessage, bool tolSetRule, bool kGiven, std::ptrdiff_t best,
                      std::ptrdiff_t rows, std::ptrdiff_t columns, double target, double stoptol,
                      std::ptrdiff_t window, double residualNorm,
                      py::array_t<double, py::array::c_style | py::array::forcecast> history, bool hasError)
{
    // The number of dimensions is tested first because shape(1) needs two. A history without rows
    // passes whatever its width, as no column of it is read.
    if (history.ndim() != 2 || (history.shape(0) > 0 && history.shape(1) != bandqr::historyColumns)) {
        throw py::value_error("history must be a steps-by-13 array");
    }
    const std::ptrdiff_t j = history.shape(0);
    // With no steps there is no valid best, so it is left unchecked here and replaced by 0 below.
    if (j > 0 && (best < 0 || best >= j)) {
        throw py::value_error("best must be a step from 0 to steps - 1");
    }
    // The columns, each contiguous.
    py::array_t<double> byColumn(
        {static_cast<py::ssize_t>(bandqr::historyColumns), static_cast<py::ssize_t>(j)});
    // The input has a row per step, while the report takes a pointer to each quantity over all
    // steps. Writing the transpose makes column c the j values from h + c * j: with j = 4, step 1
    // of column 2 is h[2 * 4 + 1] = h[9].
    auto in = history.unchecked<2>();
    auto out = byColumn.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < j; ++i) {
        for (py::ssize_t c = 0; c < bandqr::historyColumns; ++c) {
            out(c, i) = in(i, c);
        }
    }
    const double* h = byColumn.data();
    // The run only borrows: its strings point into the parameters and its columns into byColumn,
    // so these must outlive the call of hybridRunReport.
    bandqr::HybridRunEnd run;
    run.host = bandqr::HybridHost::python;
    run.method = method.c_str();
    run.rule = rule.c_str();
    run.ended = ended.c_str();
    run.endedMessage = endedMessage.c_str();
    run.tolSetRule = tolSetRule;
    run.kGiven = kGiven;
    run.steps = j;
    run.best = j > 0 ? best : 0;
    run.rows = rows;
    run.columns = columns;
    run.target = target;
    run.stoptol = stoptol;
    run.window = window;
    run.residualNorm = residualNorm;
    // Without steps there is no column to point at, and the pointers keep what HybridRunEnd gives
    // them.
    if (j > 0) {
        run.mu = h + bandqr::historyMu * j;
        run.rho = h + bandqr::historyRho * j;
        run.G = h + bandqr::historyG * j;
        // The history has an error column in either case; a null pointer tells the report that its
        // values do not count.
        run.error = hasError ? h + bandqr::historyError * j : nullptr;
        run.unattained = h + bandqr::historyUnattained * j;
        run.collapsed = h + bandqr::historyCollapsed * j;
    }
    bandqr::HybridRunReport report;
    bandqr::hybridRunReport(run, report);
    py::dict d;
    d["stop"] = std::string(report.stop);
    d["message"] = std::string(report.message);
    d["maxsteps"] = report.maxsteps;
    d["final_line"] = std::string(report.finalLine);
    py::list warnings;
    // Only the first warningCount entries are read; each becomes an (id, text) pair, in the
    // report's order.
    for (int i = 0; i < report.warningCount; ++i) {
        warnings.append(
            py::make_tuple(std::string(report.warnings[i].id), std::string(report.warnings[i].text)));
    }
    d["warnings"] = warnings;
    return d;
}

}  // namespace

void bindHybridReport(py::module_& m)
{
    m.def("hybrid_rule", hybridRule, py::arg("method"), py::arg("stop"), py::arg("tol"), py::arg("has_noise"),
          py::arg("k_given"));
    m.def("full_reorthogonalisation_steps", bandqr::fullReorthogonalisationSteps, py::arg("cost"),
          py::arg("rows"), py::arg("columns"));
    m.def("hybrid_report", hybridReport, py::arg("method"), py::arg("rule"), py::arg("ended"),
          py::arg("ended_message"), py::arg("tol_set_rule"), py::arg("k_given"), py::arg("best"),
          py::arg("rows"), py::arg("columns"), py::arg("target"), py::arg("stoptol"), py::arg("window"),
          py::arg("residual_norm"), py::arg("history"), py::arg("has_error"));
}
