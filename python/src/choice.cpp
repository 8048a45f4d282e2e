// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of mu (chooseMu) and a step of a hybrid run (hybridStep) for
// Python, each called once with the GIL released, on a work buffer of the
// call's own.  The package's Python layer checks the user's arguments and
// options and hands the settings on as a dict whose keys are the choice
// modules' option names (the fields of ChoiceSettings and HybridSettings);
// here they are copied into the settings, and a key that is not one is the
// caller's bug (ValueError).  The results come back as the fields of the
// modules' info, the grid as NumPy arrays, index and best 0-based.
#include "bindings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "arguments.h"
#include "choiceNames.h"
#include "choose.h"
#include "hybridStep.h"
#include "solveMany.h"
#include "workPool.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Column = py::array_t<double>;
using ColumnMajor = py::array_t<double, py::array::f_style | py::array::forcecast>;

constexpr const char* choiceKeys[] = {"target", "weight", "rows",    "nullity", "range",   "points",
                                      "strict", "xtrue",  "outside", "mu",      "threads", "tolerance"};
constexpr const char* stepKeys[] = {"stop", "stoptol", "window", "dataRows", "modgcv", "xtrueNorm", "grid"};

ChoiceRule ruleOf(const std::string& name)
{
    for (const ChoiceRuleName& r : choiceRuleNames) {
        if (name == r.name) {
            return r.rule;
        }
    }
    raiseValue("rule must be 'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed', not '" + name +
               "'");
}

void checkKeys(const py::dict& settings, bool step)
{
    for (const auto& item : settings) {
        const std::string key = py::str(item.first);
        bool known = false;
        for (const char* k : choiceKeys) {
            known = known || key == k;
        }
        for (const char* k : stepKeys) {
            known = known || (step && key == k);
        }
        if (!known) {
            raiseValue("settings: '" + key + "' is not a setting of this call");
        }
    }
}

double numberOf(const py::dict& settings, const char* key, double otherwise)
{
    return settings.contains(key) ? py::cast<double>(settings[key]) : otherwise;
}

// The settings of the choice; xtrue, where given, is held by `held`.
ChoiceSettings choiceSettings(ChoiceRule rule, const py::dict& s, std::ptrdiff_t n, Vector& held)
{
    ChoiceSettings c;
    c.rule = rule;
    c.target = numberOf(s, "target", 0.0);
    c.weight = numberOf(s, "weight", rule == ChoiceRule::wgcv ? 0.0 : 1.0);
    c.rows = numberOf(s, "rows", 0.0);
    c.nullity = numberOf(s, "nullity", 0.0);
    if (s.contains("range")) {
        const Vector range = vectorArgument(s["range"], "range");
        if (range.length != 2) {
            raiseValue("settings: range must have two values");
        }
        c.rangeLow = range.data[0];
        c.rangeHigh = range.data[1];
    }
    c.points = static_cast<std::ptrdiff_t>(numberOf(s, "points", 100.0));
    if (c.points < 3 || c.points > 1000000) {
        raiseValue("settings: points must be from 3 to 1e6");
    }
    c.strict = numberOf(s, "strict", 1.0) != 0.0;
    c.tolerance = numberOf(s, "tolerance", c.tolerance);
    if (!(c.tolerance > 0.0)) {
        raiseValue("settings: tolerance must be positive");
    }
    if (s.contains("xtrue")) {
        held = vectorArgument(s["xtrue"], "xtrue");
        if (held.length != n) {
            raiseValue("settings: xtrue must have " + std::to_string(n) + " entries");
        }
        c.xtrue = held.data;
    }
    c.outside = numberOf(s, "outside", 0.0);
    c.mu = numberOf(s, "mu", 0.0);
    const double threads = numberOf(s, "threads", 0.0);
    c.threads = threads > 256.0 ? 256 : static_cast<int>(threads);
    if ((rule == ChoiceRule::optimal && c.xtrue == nullptr) ||
        (rule == ChoiceRule::discrepancy && !(c.target > 0.0))) {
        raiseValue("settings: the rule's own setting is missing");
    }
    return c;
}

// The fields of the modules' info at the chosen point, and how it went.
py::dict resultFields(const ChoiceResult& r)
{
    const bool failed = r.failure != ChoiceFailure::none;
    const ChoicePoint& p = r.chosen;
    py::dict d;
    d["chosen"] = p.mu;
    d["rhoChosen"] = p.rho;
    d["etaChosen"] = p.eta;
    d["traceChosen"] = p.trace;
    d["residualTraceChosen"] = p.residualTrace;
    d["dEta2Chosen"] = p.dEta2;
    d["gcvChosen"] = p.gcv;
    d["curvatureChosen"] = p.curvature;
    d["valueChosen"] = p.value;
    d["weight"] = r.weight;
    d["omega"] = r.omega;
    d["sigmaMin"] = r.sigmaMin;
    d["rho0"] = r.rho0;
    d["bNorm"] = r.bNorm;
    d["index"] = r.index;
    d["edge"] = r.edge;
    d["flat"] = r.flat;
    d["unattained"] = r.unattained;
    d["evaluations"] = r.evaluations;
    d["how"] = failed ? "" : choiceHowText(r.how);
    d["failure"] = choiceFailureArgument(r.failure);
    d["message"] = std::string(r.message);
    return d;
}

// The rule's values on a grid of P points, NaN until the choice writes
// them: the columns of info, in the order of ChoiceGrid.
struct GridColumns {
    Column mu, rho, eta, trace, residualTrace, gcv, curvature, value;

    explicit GridColumns(std::ptrdiff_t P)
        : mu(P), rho(P), eta(P), trace(P), residualTrace(P), gcv(P), curvature(P), value(P)
    {
        for (Column* c : {&mu, &rho, &eta, &trace, &residualTrace, &gcv, &curvature, &value}) {
            std::fill(c->mutable_data(), c->mutable_data() + c->size(),
                      std::numeric_limits<double>::quiet_NaN());
        }
    }

    ChoiceGrid grid()
    {
        return ChoiceGrid{mu.mutable_data(),        rho.mutable_data(),           eta.mutable_data(),
                          trace.mutable_data(),     residualTrace.mutable_data(), gcv.mutable_data(),
                          curvature.mutable_data(), value.mutable_data()};
    }

    void into(py::dict& d) const
    {
        d["mu"] = mu;
        d["rho"] = rho;
        d["eta"] = eta;
        d["trace"] = trace;
        d["residualTrace"] = residualTrace;
        d["gcv"] = gcv;
        d["curvature"] = curvature;
        d["value"] = value;
    }
};

py::dict choose(py::handle gamma, py::handle delta, py::handle b, bool lower, const std::string& rule,
                const py::dict& settings)
{
    const std::ptrdiff_t extraRow = lower ? 1 : 0;
    const Bidiagonal B = bidiagonalArguments(gamma, delta, extraRow);
    const Vector rhs = rhsArgument(b, B.n, extraRow);
    requireFinite(B.gamma, "gamma");
    requireFinite(B.delta, "delta");
    requireFinite(rhs, "b");
    checkKeys(settings, false);
    Vector xtrue{};
    const ChoiceSettings s = choiceSettings(ruleOf(rule), settings, B.n, xtrue);
    const std::ptrdiff_t P = s.points;
    // A fixed mu, or a choice that fails before its grid, writes no grid.
    GridColumns columns(P);
    const ChoiceGrid grid = columns.grid();
    const WorkLease work(chooseWorkSize(lower, B.n, P, s.threads, s.rule), solveManyBudget(0.0, SIZE_MAX));
    ChoiceResult r;
    int status;
    {
        py::gil_scoped_release unlocked;
        status = chooseMu(lower, B.n, B.gamma.data, B.delta.data, rhs.data, s, grid, r, work.data());
    }
    if (status != 0) {
        throw std::runtime_error("the choice of mu could not start its threads");
    }
    py::dict d = resultFields(r);
    columns.into(d);
    return d;
}

// Step j of a hybrid run on the lower B_j: the row of the step, whether
// the run stops, why, the step returned (0-based), and the step's choice.
py::tuple hybridStepOf(py::handle gamma, py::handle delta, py::handle b, const std::string& rule,
                       const py::dict& settings, py::handle history)
{
    const Bidiagonal B = bidiagonalArguments(gamma, delta, 1);
    const std::ptrdiff_t j = B.n;
    const Vector rhs = rhsArgument(b, j, 1);
    requireFinite(B.gamma, "gamma");
    requireFinite(B.delta, "delta");
    requireFinite(rhs, "b");
    checkKeys(settings, true);
    Vector projection{};
    HybridSettings h;
    h.choice = choiceSettings(ruleOf(rule), settings, j, projection);
    h.modifiedGcv = numberOf(settings, "modgcv", 0.0) != 0.0;
    h.dataRows = numberOf(settings, "dataRows", 0.0);
    if (!(h.dataRows >= 1.0)) {
        raiseValue("settings: dataRows must be given");
    }
    if (settings.contains("stop")) {
        const std::string stop = py::str(settings["stop"]);
        bool found = false;
        for (const HybridStopName& s : hybridStopNames) {
            if (stop == s.name) {
                h.stop = s.stop;
                found = true;
            }
        }
        if (!found) {
            raiseValue("settings: stop must be 'none', 'gcv', 'discrepancy' or 'change', not '" + stop + "'");
        }
    }
    h.stopTolerance = numberOf(settings, "stoptol", 1e-6);
    // A window of j steps or more is never reached at step j: as such it is
    // j (and the conversion below stays in range).
    const double window = numberOf(settings, "window", 3.0);
    h.window = window < static_cast<double>(j) ? static_cast<std::ptrdiff_t>(window) : j;
    h.projection = h.choice.xtrue;
    h.xtrueNorm = numberOf(settings, "xtrueNorm", 0.0);
    if ((h.projection != nullptr && !(h.xtrueNorm > 0.0)) || !(window >= 1.0) ||
        (h.stop == HybridStop::discrepancy && !(h.choice.target > 0.0))) {
        raiseValue("settings: a step's setting is missing or out of range");
    }
    const auto past = ColumnMajor::ensure(history);
    if (!past || past.ndim() != 2 || past.shape(0) != j - 1 || past.shape(1) != historyColumns) {
        raiseValue("history must be a (j-1)-by-" + std::to_string(historyColumns) +
                   " array, a row per step done");
    }
    const WorkLease work(hybridStepWorkSize(j, h.choice.points, h.choice.threads, h.choice.rule),
                         solveManyBudget(0.0, SIZE_MAX));
    Column row(historyColumns);
    double* rowData = row.mutable_data();
    HybridDecision decision{false, HybridStop::none, 0};
    ChoiceResult r;
    int status;
    {
        py::gil_scoped_release unlocked;
        status = hybridStep(j, B.gamma.data, B.delta.data, rhs.data, h, j > 1 ? past.data() : nullptr,
                            rowData, decision, r, work.data());
    }
    if (status != 0) {
        throw std::runtime_error("the choice of mu could not start its threads");
    }
    if (r.failure != ChoiceFailure::none) {
        for (std::ptrdiff_t c = 0; c < historyColumns; ++c) {
            rowData[c] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    if (numberOf(settings, "grid", 0.0) == 0.0) {
        return py::make_tuple(row, decision.stop, hybridStopText(decision.reason), decision.best,
                              resultFields(r));
    }
    // The step's own choice with the rule's values on the whole grid.
    const std::ptrdiff_t P = h.choice.points;
    GridColumns columns(P);
    const ChoiceGrid grid = columns.grid();
    ChoiceResult own;
    {
        py::gil_scoped_release unlocked;
        status = hybridStepChoice(j, B.gamma.data, B.delta.data, rhs.data, h, j > 1 ? past.data() : nullptr,
                                  grid, own, work.data());
    }
    if (status != 0) {
        throw std::runtime_error("the choice of mu could not start its threads");
    }
    py::dict d = resultFields(own);
    columns.into(d);
    return py::make_tuple(row, decision.stop, hybridStopText(decision.reason), decision.best, d);
}

// The problem of regparam, checked in the order shape, gamma, delta, b:
// (lower, gamma, delta, b) as 1-D float64 arrays of finite values.
py::tuple problem(py::handle gamma, py::handle delta, py::handle b, py::handle shape)
{
    const std::ptrdiff_t extraRow = choiceArgument(shape, "shape", "upper", "lower");
    Bidiagonal B = bidiagonalArguments(gamma, delta, extraRow);
    requireFinite(B.gamma, "gamma");
    requireFinite(B.delta, "delta");
    Vector rhs = rhsArgument(b, B.n, extraRow);
    requireFinite(rhs, "b");
    return py::make_tuple(extraRow == 1, B.gamma.array.reshape({B.n}),
                          B.delta.array.reshape({B.delta.length}), rhs.array.reshape({rhs.length}));
}

}  // namespace

void bindChoice(py::module_& m)
{
    m.def("choose", choose, py::arg("gamma"), py::arg("delta"), py::arg("b"), py::arg("lower"),
          py::arg("rule"), py::arg("settings"));
    m.def("hybrid_step", hybridStepOf, py::arg("gamma"), py::arg("delta"), py::arg("b"), py::arg("rule"),
          py::arg("settings"), py::arg("history"));
    m.def("problem", problem, py::arg("gamma"), py::arg("delta"), py::arg("b"), py::arg("shape"));
    // The history's columns by name.
    const std::pair<const char*, int> columns[] = {{"mu", historyMu},
                                                   {"rho", historyRho},
                                                   {"eta", historyEta},
                                                   {"G", historyG},
                                                   {"weight", historyWeight},
                                                   {"omega", historyOmega},
                                                   {"error", historyError},
                                                   {"change", historyChange},
                                                   {"edge", historyEdge},
                                                   {"flat", historyFlat},
                                                   {"unattained", historyUnattained},
                                                   {"residualTrace", historyResidualTrace},
                                                   {"collapsed", historyCollapsed}};
    py::dict named;
    for (const auto& c : columns) {
        named[c.first] = c.second;
    }
    m.attr("history_columns") = named;
}
