// SPDX-License-Identifier: BSD-3-Clause
//
// R = bandqrHybridReport(run): a hybrid run's bookkeeping (hybridReport.h)
// for bandqr_hybrid.  run a 1-by-1 struct; without the field steps, the
// run about to start (method, stop, tol, noise, kGiven, cost, rows,
// columns), R its rule, unbounded, fullSteps and columns (the history's
// column of each quantity, 1-based); with steps, the run ended (method,
// rule, ended, endedMessage, tolSetRule, kGiven, steps, best, rows,
// columns, target, stoptol, window, residualNorm, hasError, history), R its
// stop, message, maxsteps, finalLine and warnings (1-by-W struct, id and
// text).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gateway.h"
#include "hybridReport.h"
#include "hybridStep.h"

namespace bandqr {

namespace {

using detail::raiseError;

enum class Field { text, textOrEmpty, flag, number, count, cost, history };

struct FieldRule {
    const char* name;
    Field kind;
    const char* what;
};

constexpr FieldRule startFields[] = {
    {"method", Field::text, "a char row"},
    {"stop", Field::textOrEmpty, "a char row or []"},
    {"tol", Field::number, "a finite real double scalar"},
    {"noise", Field::flag, "0 or 1"},
    {"kGiven", Field::flag, "0 or 1"},
    {"cost", Field::cost, "an integer >= -1"},
    {"rows", Field::count, "an integer >= 0"},
    {"columns", Field::count, "an integer >= 0"},
};

constexpr FieldRule endFields[] = {
    {"method", Field::text, "a char row"},
    {"rule", Field::text, "a char row"},
    {"ended", Field::text, "a char row"},
    {"endedMessage", Field::textOrEmpty, "a char row or []"},
    {"tolSetRule", Field::flag, "0 or 1"},
    {"kGiven", Field::flag, "0 or 1"},
    {"steps", Field::count, "an integer >= 0"},
    {"best", Field::count, "an integer >= 0"},
    {"rows", Field::count, "an integer >= 0"},
    {"columns", Field::count, "an integer >= 0"},
    {"target", Field::number, "a finite real double scalar"},
    {"stoptol", Field::number, "a finite real double scalar"},
    {"window", Field::count, "an integer >= 0"},
    {"residualNorm", Field::number, "a finite real double scalar"},
    {"hasError", Field::flag, "0 or 1"},
    {"history", Field::history, "a real double steps-by-13 matrix"},
};

constexpr std::size_t textLimit = hybridTextCapacity;

bool isText(const mxArray* a)
{
    return mxIsChar(a) && (mxGetNumberOfElements(a) == 0 || detail::rowCount(a) == 1) &&
           detail::columnCount(a) < static_cast<std::ptrdiff_t>(textLimit);
}

bool isScalar(const mxArray* a)
{
    return detail::isRealDouble(a) && detail::rowCount(a) == 1 && detail::columnCount(a) == 1 &&
           std::isfinite(detail::dataOf(a)[0]);
}

bool fieldOk(const mxArray* a, const FieldRule& rule)
{
    if (a == nullptr) {
        return false;
    }
    switch (rule.kind) {
    case Field::text: return isText(a) && mxGetNumberOfElements(a) > 0;
    case Field::textOrEmpty: return isText(a) || (detail::isRealDouble(a) && mxGetNumberOfElements(a) == 0);
    case Field::number: return isScalar(a);
    case Field::flag: return isScalar(a) && (detail::dataOf(a)[0] == 0.0 || detail::dataOf(a)[0] == 1.0);
    case Field::count:
    case Field::cost: {
        if (!isScalar(a)) {
            return false;
        }
        const double v = detail::dataOf(a)[0];
        return v == std::floor(v) && v >= (rule.kind == Field::cost ? -1.0 : 0.0) && v <= 9007199254740992.0;
    }
    case Field::history: return detail::isRealDouble(a);
    }
    return false;
}

// Every field of the form, checked in the table's order; false after an error.
template <std::size_t N>
bool fieldsOk(const mxArray* run, const FieldRule (&rules)[N], const mxArray* (&values)[N])
{
    char message[160];
    for (std::size_t f = 0; f < N; ++f) {
        values[f] = mxGetField(run, 0, rules[f].name);
        if (!fieldOk(values[f], rules[f])) {
            std::snprintf(message, sizeof message, "run.%s must be %s.", rules[f].name, rules[f].what);
            raiseError(message);
            return false;
        }
    }
    return true;
}

void textOf(const mxArray* a, char (&text)[textLimit])
{
    text[0] = '\0';
    if (mxIsChar(a) && mxGetNumberOfElements(a) > 0) {
        mxGetString(a, text, textLimit);
    }
}

double numberOf(const mxArray* a)
{
    return detail::dataOf(a)[0];
}

const char* const columnNames[historyColumns] = {"mu",         "rho",           "eta",      "G",    "weight",
                                                 "omega",      "error",         "change",   "edge", "flat",
                                                 "unattained", "residualTrace", "collapsed"};

void start(mxArray* plhs[], const mxArray* const (&v)[8])
{
    char method[textLimit], given[textLimit];
    textOf(v[0], method);
    textOf(v[1], given);
    const char* rule = hybridStopRule(method, given, numberOf(v[2]), numberOf(v[3]) != 0.0);
    const bool unbounded = numberOf(v[4]) == 0.0 && std::strcmp(rule, "none") != 0;
    const auto steps = fullReorthogonalisationSteps(static_cast<std::int64_t>(numberOf(v[5])),
                                                    static_cast<std::int64_t>(numberOf(v[6])),
                                                    static_cast<std::int64_t>(numberOf(v[7])));
    const char* names[] = {"rule", "unbounded", "fullSteps", "columns"};
    mxArray* r = mxCreateStructMatrix(1, 1, 4, names);
    mxSetField(r, 0, "rule", mxCreateString(rule));
    mxSetField(r, 0, "unbounded", mxCreateDoubleScalar(unbounded ? 1.0 : 0.0));
    mxSetField(r, 0, "fullSteps", mxCreateDoubleScalar(static_cast<double>(steps)));
    const char* columns[historyColumns];
    for (int f = 0; f < historyColumns; ++f) {
        columns[f] = columnNames[f];
    }
    mxArray* c = mxCreateStructMatrix(1, 1, historyColumns, columns);
    for (int f = 0; f < historyColumns; ++f) {
        mxSetField(c, 0, columnNames[f], mxCreateDoubleScalar(f + 1.0));
    }
    mxSetField(r, 0, "columns", c);
    plhs[0] = r;
}

bool finish(mxArray* plhs[], const mxArray* const (&v)[16])
{
    char method[textLimit], rule[textLimit], ended[textLimit], endedMessage[textLimit];
    textOf(v[0], method);
    textOf(v[1], rule);
    textOf(v[2], ended);
    textOf(v[3], endedMessage);
    HybridRunEnd run;
    run.host = HybridHost::matlab;
    run.method = method;
    run.rule = rule;
    run.ended = ended;
    run.endedMessage = endedMessage;
    run.tolSetRule = numberOf(v[4]) != 0.0;
    run.kGiven = numberOf(v[5]) != 0.0;
    run.steps = static_cast<std::ptrdiff_t>(numberOf(v[6]));
    const double best = numberOf(v[7]);
    run.rows = static_cast<std::ptrdiff_t>(numberOf(v[8]));
    run.columns = static_cast<std::ptrdiff_t>(numberOf(v[9]));
    run.target = numberOf(v[10]);
    run.stoptol = numberOf(v[11]);
    run.window = static_cast<std::ptrdiff_t>(numberOf(v[12]));
    run.residualNorm = numberOf(v[13]);
    const mxArray* history = v[15];
    const std::ptrdiff_t j = run.steps;
    if (detail::rowCount(history) != j || (detail::columnCount(history) != historyColumns && j > 0)) {
        raiseError("run.history must be a real double steps-by-13 matrix.");
        return false;
    }
    if (j > 0 && (best < 1 || best > static_cast<double>(j))) {
        raiseError("run.best must be a step from 1 to run.steps.");
        return false;
    }
    run.best = j > 0 ? static_cast<std::ptrdiff_t>(best) - 1 : 0;
    if (j > 0) {
        const double* h = detail::dataOf(history);
        run.mu = h + historyMu * j;
        run.rho = h + historyRho * j;
        run.G = h + historyG * j;
        run.error = numberOf(v[14]) != 0.0 ? h + historyError * j : nullptr;
        run.unattained = h + historyUnattained * j;
        run.collapsed = h + historyCollapsed * j;
    }
    HybridRunReport report;
    hybridRunReport(run, report);
    const char* names[] = {"stop", "message", "maxsteps", "finalLine", "warnings"};
    mxArray* r = mxCreateStructMatrix(1, 1, 5, names);
    mxSetField(r, 0, "stop", mxCreateString(report.stop));
    mxSetField(r, 0, "message", mxCreateString(report.message));
    mxSetField(r, 0, "maxsteps", mxCreateDoubleScalar(report.maxsteps ? 1.0 : 0.0));
    mxSetField(r, 0, "finalLine", mxCreateString(report.finalLine));
    const char* warningNames[] = {"id", "text"};
    const mwSize warnings = static_cast<mwSize>(report.warningCount);
    mxArray* w = mxCreateStructMatrix(1, warnings, 2, warningNames);
    for (mwSize i = 0; i < warnings; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "bandqr:hybrid:%s", report.warnings[i].id);
        mxSetField(w, i, "id", mxCreateString(id));
        mxSetField(w, i, "text", mxCreateString(report.warnings[i].text));
    }
    mxSetField(r, 0, "warnings", w);
    plhs[0] = r;
    return true;
}

}  // namespace

}  // namespace bandqr

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    using namespace bandqr;
    if (!detail::countsOk("bandqrHybridReport", nlhs, nrhs, 1, 1)) {
        return;
    }
    const mxArray* run = prhs[0];
    if (!mxIsStruct(run) || mxGetNumberOfElements(run) != 1) {
        detail::raiseError("run must be a 1-by-1 struct.");
        return;
    }
    if (mxGetField(run, 0, "steps") == nullptr) {
        const mxArray* v[8];
        if (fieldsOk(run, startFields, v)) {
            start(plhs, v);
        }
        return;
    }
    const mxArray* v[16];
    if (fieldsOk(run, endFields, v)) {
        finish(plhs, v);
    }
}
