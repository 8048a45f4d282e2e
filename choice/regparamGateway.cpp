// SPDX-License-Identifier: BSD-3-Clause
#include "regparamGateway.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "choiceNames.h"
#include "choose.h"
#include "gateway.h"
#include "hybridStep.h"
#include "keptWork.h"
#include "solveMany.h"
#include "workBudget.h"

namespace bandqr::detail {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The options a choice takes, and what each must be.
enum class Kind { positive, nonnegative, weight, count, integer, range, points, flag, vector, search, stop };

// Which calls take an option: both, a hybrid step only, or a choice
// only (a step sets the search, the previous mu, strictness and the part of
// x_true outside itself).
enum class Scope { both, step, choice };

struct Option {
    const char* name;
    Kind kind;
    Scope scope;
    const char* what;
};
constexpr Option known[] = {
    {"target", Kind::positive, Scope::both, "a positive finite scalar"},
    {"weight", Kind::weight, Scope::both, "a scalar in (0, 1]"},
    {"rows", Kind::count, Scope::both, "a positive integer"},
    {"nullity", Kind::integer, Scope::both, "an integer >= 0"},
    {"range", Kind::range, Scope::both, "a vector [low high] with 0 < low < high < Inf"},
    {"points", Kind::points, Scope::both, "an integer from 3 to 1e6"},
    {"tolerance", Kind::positive, Scope::both, "a positive finite scalar"},
    {"refine", Kind::flag, Scope::both, "0 or 1"},
    {"strict", Kind::flag, Scope::choice, "0 or 1"},
    {"xtrue", Kind::vector, Scope::both, "a real double vector of finite values, one per column of B"},
    {"outside", Kind::nonnegative, Scope::choice, "a finite scalar >= 0"},
    {"mu", Kind::nonnegative, Scope::both, "a finite scalar >= 0"},
    {"threads", Kind::integer, Scope::both, "0 (automatic) or a positive integer"},
    {"previous", Kind::nonnegative, Scope::choice, "a finite scalar >= 0"},
    {"search", Kind::search, Scope::choice, "'full' or 'follow'"},
    {"stop", Kind::stop, Scope::step, "'none', 'gcv', 'discrepancy' or 'change'"},
    {"stoptol", Kind::positive, Scope::step, "a positive finite scalar"},
    {"window", Kind::count, Scope::step, "a positive integer"},
    {"dataRows", Kind::count, Scope::step, "a positive integer"},
    {"modgcv", Kind::flag, Scope::step, "0 or 1"},
    {"xtrueNorm", Kind::positive, Scope::step, "a positive finite scalar"},
    {"grid", Kind::flag, Scope::step, "0 or 1"},
};

// The text of a char row of at most capacity - 1 characters, or false; a
// NUL among them (which would end the text early) or a character that takes
// more than a byte makes no text.
bool textOf(const mxArray* a, char* text, std::size_t capacity)
{
    if (!mxIsChar(a) || rowCount(a) != 1 || columnCount(a) >= static_cast<std::ptrdiff_t>(capacity)) {
        return false;
    }
    return mxGetString(a, text, capacity) == 0 &&
           static_cast<std::ptrdiff_t>(std::strlen(text)) == columnCount(a);
}

bool valueOk(const mxArray* a, Kind kind, std::ptrdiff_t n)
{
    char text[32];
    if (kind == Kind::search) {
        return textOf(a, text, sizeof text) &&
               (std::strcmp(text, "full") == 0 || std::strcmp(text, "follow") == 0);
    }
    if (kind == Kind::stop) {
        if (!textOf(a, text, sizeof text)) {
            return false;
        }
        for (const HybridStopName& s : hybridStopNames) {
            if (std::strcmp(text, s.name) == 0) {
                return true;
            }
        }
        return false;
    }
    if (!isRealDouble(a)) {
        return false;
    }
    if (kind == Kind::vector) {
        return vectorLength(a) == n && finiteValues(a);
    }
    if (kind == Kind::range) {
        if (rowCount(a) * columnCount(a) != 2 || !finiteValues(a)) {
            return false;
        }
        const double* v = dataOf(a);
        return v[0] > 0.0 && v[0] < v[1];
    }
    if (rowCount(a) != 1 || columnCount(a) != 1) {
        return false;
    }
    const double v = dataOf(a)[0];
    if (!std::isfinite(v)) {
        return false;
    }
    switch (kind) {
    case Kind::positive: return v > 0.0;
    case Kind::nonnegative: return v >= 0.0;
    case Kind::weight: return v > 0.0 && v <= 1.0;
    case Kind::count: return v >= 1.0 && v == std::floor(v);
    case Kind::integer: return v >= 0.0 && v == std::floor(v);
    case Kind::points: return v >= 3.0 && v <= 1e6 && v == std::floor(v);
    case Kind::flag: return v == 0.0 || v == 1.0;
    default: return false;
    }
}

const mxArray* fieldOf(const mxArray* options, const char* name)
{
    return mxGetField(options, 0, name);
}

double scalarOf(const mxArray* options, const char* name, double otherwise)
{
    const mxArray* a = fieldOf(options, name);
    return a != nullptr ? dataOf(a)[0] : otherwise;
}

// Checks every field of options; false after an error.
bool optionsOk(const mxArray* options, bool step, std::ptrdiff_t n)
{
    char message[200];
    // 1-by-1 as the count of elements: Octave 7 loses the dimensions that
    // mxGetM and mxGetN make for a struct argument once mxGetField has
    // converted it (some 80 bytes a call); the count makes none.
    if (!mxIsStruct(options) || mxGetNumberOfElements(options) != 1) {
        raiseError("options must be a 1-by-1 struct.");
        return false;
    }
    const int fields = mxGetNumberOfFields(options);
    for (int f = 0; f < fields; ++f) {
        const char* name = mxGetFieldNameByNumber(options, f);
        const Option* found = nullptr;
        for (const Option& o : known) {
            if (std::strcmp(name, o.name) == 0 && o.scope != (step ? Scope::choice : Scope::step)) {
                found = &o;
            }
        }
        if (found == nullptr) {
            std::snprintf(message, sizeof message, "options.%.64s is not an option of this call.", name);
            raiseError(message);
            return false;
        }
        const mxArray* value = mxGetField(options, 0, name);
        if (value == nullptr || !valueOk(value, found->kind, n)) {
            std::snprintf(message, sizeof message, "options.%s must be %s.", found->name, found->what);
            raiseError(message);
            return false;
        }
    }
    return true;
}

// Raises "options.<field> is needed <by>." unless the field is there.
bool needed(const mxArray* options, const char* field, const char* by)
{
    if (fieldOf(options, field) != nullptr) {
        return true;
    }
    char message[128];
    std::snprintf(message, sizeof message, "options.%s is needed %s.", field, by);
    raiseError(message);
    return false;
}

// A column of the grid's values, or an empty one.
mxArray* columnOf(const double* values, std::ptrdiff_t count)
{
    mxArray* a = createMatrix(values != nullptr ? count : 0, 1);
    if (values != nullptr) {
        std::memcpy(dataOf(a), values, static_cast<std::size_t>(count) * sizeof(double));
    }
    return a;
}

// The info struct: the grid's columns (empty in a hybrid step), the chosen
// point, the flags, how it was chosen, the failure, and a step's decision.
mxArray* infoOf(const ChoiceResult& r, const ChoiceGrid& grid, std::ptrdiff_t P, bool step,
                const HybridDecision& decision)
{
    const bool failed = r.failure != ChoiceFailure::none;
    if (step) {
        // A hybrid step's row holds the step's quantities; the info only
        // what the run does next.
        const char* names[] = {"how", "failure", "message", "evaluations", "stop", "reason", "best"};
        mxArray* info = mxCreateStructMatrix(1, 1, 7, names);
        mxSetField(info, 0, "how", mxCreateString(failed ? "" : choiceHowText(r.how)));
        mxSetField(info, 0, "failure", mxCreateString(choiceFailureArgument(r.failure)));
        mxSetField(info, 0, "message", mxCreateString(r.message));
        mxSetField(info, 0, "evaluations", mxCreateDoubleScalar(static_cast<double>(r.evaluations)));
        mxSetField(info, 0, "stop", mxCreateDoubleScalar(decision.stop ? 1.0 : 0.0));
        mxSetField(info, 0, "reason", mxCreateString(hybridStopText(decision.reason)));
        mxSetField(info, 0, "best", mxCreateDoubleScalar(static_cast<double>(decision.best + 1)));
        return info;
    }
    const ChoicePoint& p = r.chosen;
    const char* names[] = {"mu",
                           "rho",
                           "eta",
                           "trace",
                           "residualTrace",
                           "gcv",
                           "curvature",
                           "value",
                           "chosen",
                           "rhoChosen",
                           "etaChosen",
                           "traceChosen",
                           "residualTraceChosen",
                           "dEta2Chosen",
                           "gcvChosen",
                           "curvatureChosen",
                           "valueChosen",
                           "weight",
                           "omega",
                           "sigmaMin",
                           "rho0",
                           "bNorm",
                           "index",
                           "edge",
                           "flat",
                           "unattained",
                           "evaluations",
                           "how",
                           "failure",
                           "message"};
    mxArray* info = mxCreateStructMatrix(1, 1, 30, names);
    const double* columns[] = {grid.mu,  grid.rho,       grid.eta,  grid.trace, grid.residualTrace,
                               grid.gcv, grid.curvature, grid.value};
    for (int f = 0; f < 8; ++f) {
        mxSetField(info, 0, names[f], columnOf(columns[f], P));
    }
    const double scalars[] = {p.mu,
                              p.rho,
                              p.eta,
                              p.trace,
                              p.residualTrace,
                              p.dEta2,
                              p.gcv,
                              p.curvature,
                              p.value,
                              r.weight,
                              r.omega,
                              r.sigmaMin,
                              r.rho0,
                              r.bNorm,
                              r.index >= 0 ? static_cast<double>(r.index + 1) : notANumber,
                              r.edge ? 1.0 : 0.0,
                              r.flat ? 1.0 : 0.0,
                              r.unattained ? 1.0 : 0.0,
                              static_cast<double>(r.evaluations)};
    for (int f = 0; f < 19; ++f) {
        mxSetField(info, 0, names[8 + f], mxCreateDoubleScalar(scalars[f]));
    }
    mxSetField(info, 0, "how", mxCreateString(failed ? "" : choiceHowText(r.how)));
    mxSetField(info, 0, "failure", mxCreateString(choiceFailureArgument(r.failure)));
    mxSetField(info, 0, "message", mxCreateString(r.message));
    return info;
}

// What both calls check and read: B = (gamma, delta), b, the rule and the
// options.
struct Problem {
    std::ptrdiff_t n;
    bool hasDelta;
    const ChoiceRuleName* rule;
    const mxArray* options;
    char stopWord[32];  // options.stop, "none" where not given
};

// Checks gamma, delta, b (finite values), the rule, the options and what
// the rule needs, then what a step needs (the rows of A, the target of the
// stop 'discrepancy', ||x_true|| beside V_j'*x_true); false after an error.
bool problemOk(const Family& family, const mxArray* prhs[], bool step, Problem& p)
{
    p.n = bidiagonalSize(prhs[0], prhs[1], family.extraRow, family.deltaMessage);
    if (p.n == 0) {
        return false;
    }
    p.hasDelta = p.n - 1 + family.extraRow >= 1;
    if (!finiteValues(prhs[0]) || (p.hasDelta && !finiteValues(prhs[1]))) {
        raiseError("gamma and delta must hold finite values.");
        return false;
    }
    const mxArray* b = prhs[2];
    if (!rightHandSideOk(b, p.n, family.extraRow)) {
        return false;
    }
    if (!finiteValues(b)) {
        raiseError("b must hold finite values.");
        return false;
    }
    char ruleText[32];
    p.rule = nullptr;
    if (textOf(prhs[3], ruleText, sizeof ruleText)) {
        for (const ChoiceRuleName& r : choiceRuleNames) {
            if (std::strcmp(ruleText, r.name) == 0) {
                p.rule = &r;
            }
        }
    }
    if (p.rule == nullptr) {
        raiseError("rule must be 'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed'.");
        return false;
    }
    const mxArray* o = p.options = prhs[4];
    if (!optionsOk(o, step, p.n)) {
        return false;
    }
    std::memcpy(p.stopWord, "none", sizeof "none");
    if (const mxArray* stop = fieldOf(o, "stop")) {
        mxGetString(stop, p.stopWord, sizeof p.stopWord);
    }
    const ChoiceRule rule = p.rule->rule;
    if ((rule == ChoiceRule::discrepancy && !needed(o, "target", "by the rule 'discrepancy'")) ||
        (rule == ChoiceRule::optimal && !needed(o, "xtrue", "by the rule 'optimal'")) ||
        (rule == ChoiceRule::fixed && !needed(o, "mu", "by the rule 'fixed'"))) {
        return false;
    }
    if (step &&
        (!needed(o, "dataRows", "with a history") ||
         (std::strcmp(p.stopWord, "discrepancy") == 0 && !needed(o, "target", "by the stop 'discrepancy'")) ||
         (fieldOf(o, "xtrue") != nullptr && !needed(o, "xtrueNorm", "with options.xtrue and a history")))) {
        return false;
    }
    return true;
}

// The choice's settings from the options (their defaults where not given).
ChoiceSettings settingsOf(const mxArray* o, ChoiceRule rule)
{
    ChoiceSettings s;
    s.rule = rule;
    s.target = scalarOf(o, "target", 0.0);
    s.weight = scalarOf(o, "weight", s.rule == ChoiceRule::wgcv ? 0.0 : 1.0);
    s.rows = scalarOf(o, "rows", 0.0);
    s.nullity = scalarOf(o, "nullity", 0.0);
    if (const mxArray* range = fieldOf(o, "range")) {
        s.rangeLow = dataOf(range)[0];
        s.rangeHigh = dataOf(range)[1];
    }
    s.points = static_cast<std::ptrdiff_t>(scalarOf(o, "points", 100.0));
    s.tolerance = scalarOf(o, "tolerance", 1e-10);
    s.refine = scalarOf(o, "refine", 1.0) != 0.0;
    s.strict = scalarOf(o, "strict", 1.0) != 0.0;
    const mxArray* xtrue = fieldOf(o, "xtrue");
    s.xtrue = xtrue != nullptr ? dataOf(xtrue) : nullptr;
    s.outside = scalarOf(o, "outside", 0.0);
    s.mu = scalarOf(o, "mu", 0.0);
    const double threads = scalarOf(o, "threads", 0.0);
    s.threads = threads > 256.0 ? 256 : static_cast<int>(threads);
    s.previous = scalarOf(o, "previous", 0.0);
    char text[32] = "full";
    if (const mxArray* search = fieldOf(o, "search")) {
        mxGetString(search, text, sizeof text);
    }
    s.search = std::strcmp(text, "follow") == 0 ? ChoiceSearch::follow : ChoiceSearch::full;
    // An automatic count runs on at most the host's limit of threads.
    if (s.threads == 0) {
        const int limit = hostThreadLimit();
        s.threads = limit > 0 ? -limit : 0;
    }
    return s;
}

// The work block of a call: workFor(threads) doubles for the sweep and the
// choice, then `extra` doubles, NaN-filled, for what the call hands back.
// An automatic count runs on fewer threads where the memory left does not
// hold their work; a request beyond the machine fails here ("Out of
// memory."), before anything is made.  Null after an error.
struct CallWork {
    double* block = nullptr;
    std::size_t workSize = 0;
    std::size_t blockSize = 0;
    std::size_t keepLimit = 0;
    bool fresh = false;
};

template <class WorkFor> bool takeCallWork(ChoiceSettings& s, std::size_t extra, WorkFor workFor, CallWork& w)
{
    w.workSize = workFor(s.threads);
    // The block is kept up to the sweep's budget (workBudget.h).
    const WorkBudget budget = workBudget(static_cast<double>(w.workSize + extra) * sizeof(double), 0.0);
    w.keepLimit = budget.keepLimit;
    if (budget.checked) {
        const double available = static_cast<double>(budget.available);
        int fewer = s.threads < 0 ? -s.threads : 256;
        while (s.threads <= 0 && fewer > 1 &&
               static_cast<double>(w.workSize + extra) * sizeof(double) > available) {
            --fewer;
            s.threads = -fewer;
            w.workSize = workFor(s.threads);
        }
        if (static_cast<double>(w.workSize + extra) * sizeof(double) > available) {
            raiseError("Out of memory.");
            return false;
        }
    }
    w.blockSize = w.workSize + extra;
    w.block = takeWork(w.blockSize, w.fresh, w.keepLimit);
    if (w.block == nullptr) {
        raiseError("Out of memory.");
        return false;
    }
    // Grid points that the choice does not reach (all of them for a fixed mu
    // or for a B or b that is zero) hold NaN, as those the follow search
    // passes over.
    std::fill(w.block + w.workSize, w.block + w.blockSize, notANumber);
    return true;
}

bool threadsStarted(const char* module, int status, const CallWork& w)
{
    if (status == 0) {
        return true;
    }
    dropWork(w.block, w.fresh);
    char message[160];
    std::snprintf(message, sizeof message, "%s could not start its threads.", module);
    raiseError(message);
    return false;
}

// [mu, info] = f(gamma, delta, b, rule, options): the choice on B.
void choiceCall(const char* module, bool lower, ChooseKernel kernel, int nlhs, mxArray* plhs[],
                const mxArray* prhs[], const Problem& problem)
{
    const std::ptrdiff_t n = problem.n;
    ChoiceSettings s = settingsOf(problem.options, problem.rule->rule);
    const std::ptrdiff_t P = s.points;
    CallWork w;
    if (!takeCallWork(
            s, 8 * static_cast<std::size_t>(P),
            [&](int count) { return chooseWorkSize(lower, n, P, count, s.rule); }, w)) {
        return;
    }
    double* v = w.block + w.workSize;
    const ChoiceGrid grid{v, v + P, v + 2 * P, v + 3 * P, v + 4 * P, v + 5 * P, v + 6 * P, v + 7 * P};
    ChoiceResult r;
    const int status = kernel(n, dataOf(prhs[0]), problem.hasDelta ? dataOf(prhs[1]) : nullptr,
                              dataOf(prhs[2]), s, grid, r, w.block);
    if (!threadsStarted(module, status, w)) {
        return;
    }
    const bool failed = r.failure != ChoiceFailure::none;
    plhs[0] = mxCreateDoubleScalar(failed ? notANumber : r.chosen.mu);
    if (nlhs > 1) {
        plhs[1] = infoOf(r, grid, P, false, HybridDecision{false, HybridStop::none, 0});
    }
    keepWork(w.block, w.blockSize, w.fresh, w.keepLimit);
}

// [mu, info, row] = f(gamma, delta, b, rule, options, history): steps r+1
// to j of a hybrid run (hybridStep.h) after the r rows of history.
void hybridStepCall(const char* module, int nlhs, mxArray* plhs[], const mxArray* prhs[],
                    const Problem& problem)
{
    const std::ptrdiff_t n = problem.n;
    const mxArray* o = problem.options;
    // A history of r rows, r < j: the call makes steps r+1 to j (one step
    // when r = j - 1), each on the leading columns of B and entries of b.
    const mxArray* history = prhs[5];
    const std::ptrdiff_t done = rowCount(history);
    if (!isRealDouble(history) || done >= n || (columnCount(history) != historyColumns && done > 0)) {
        raiseError("history must be a real double r-by-13 matrix with r < j, a row per step done.");
        return;
    }
    // options.grid 1: step j alone, its info the step's own choice with the
    // rule's values on the whole grid, as a lone choice's info.
    const bool withGrid = scalarOf(o, "grid", 0.0) != 0.0;
    if (withGrid && done != n - 1) {
        raiseError("history must have j - 1 rows with options.grid.");
        return;
    }
    ChoiceSettings s = settingsOf(o, problem.rule->rule);
    HybridSettings h;
    h.choice = s;
    h.modifiedGcv = scalarOf(o, "modgcv", 0.0) != 0.0;
    h.dataRows = scalarOf(o, "dataRows", 0.0);
    for (const HybridStopName& stopName : hybridStopNames) {
        if (std::strcmp(problem.stopWord, stopName.name) == 0) {
            h.stop = stopName.stop;
        }
    }
    h.stopTolerance = scalarOf(o, "stoptol", 1e-6);
    // A window of j steps or more is never reached at step j: as such it
    // is held without a conversion out of range.
    const double window = scalarOf(o, "window", 3.0);
    h.window = window < static_cast<double>(n) ? static_cast<std::ptrdiff_t>(window) : n;
    h.projection = s.xtrue;
    h.xtrueNorm = scalarOf(o, "xtrueNorm", 0.0);

    const std::ptrdiff_t P = s.points;
    // The rows, those given and those made (j-by-13), and the history of
    // each step in turn, (i-1)-by-13; with the grid its values.
    const std::size_t gridSize = 2 * static_cast<std::size_t>(n) * historyColumns +
                                 (withGrid ? 8 * static_cast<std::size_t>(P) : 0);
    CallWork w;
    if (!takeCallWork(
            s, gridSize, [&](int count) { return hybridStepWorkSize(n, P, count, s.rule); }, w)) {
        return;
    }
    h.choice.threads = s.threads;
    double* g = w.block + w.workSize;
    double* v = g + 2 * n * historyColumns;
    const ChoiceGrid grid = withGrid ? ChoiceGrid{v,         v + P,     v + 2 * P, v + 3 * P,
                                                  v + 4 * P, v + 5 * P, v + 6 * P, v + 7 * P}
                                     : ChoiceGrid{nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr};
    const double* gamma = dataOf(prhs[0]);
    const double* delta = problem.hasDelta ? dataOf(prhs[1]) : nullptr;
    const double* past = done > 0 ? dataOf(history) : nullptr;
    ChoiceResult r;
    HybridDecision decision{false, HybridStop::none, 0};
    std::ptrdiff_t made = 0;
    int status = hybridSteps(n, gamma, delta, dataOf(prhs[2]), h, past, done, g, made, decision, r, w.block);
    if (status == 0 && withGrid) {
        status = hybridStepChoice(n, gamma, delta, dataOf(prhs[2]), h, past, grid, r, w.block);
    }
    if (!threadsStarted(module, status, w)) {
        return;
    }
    const bool failed = r.failure != ChoiceFailure::none;
    plhs[0] = mxCreateDoubleScalar(failed ? notANumber : r.chosen.mu);
    if (nlhs > 1) {
        plhs[1] = infoOf(r, grid, P, !withGrid, decision);
    }
    // The rows made, from g's j-by-13 rows (a failed step's NaN).
    plhs[2] = createMatrix(made, historyColumns);
    double* out = dataOf(plhs[2]);
    for (int c = 0; c < historyColumns; ++c) {
        std::memcpy(out + c * made, g + c * n + done, static_cast<std::size_t>(made) * sizeof(double));
    }
    keepWork(w.block, w.blockSize, w.fresh, w.keepLimit);
}

}  // namespace

void regparamGateway(const char* module, const Family& family, ChooseKernel kernel, int nlhs, mxArray* plhs[],
                     int nrhs, const mxArray* prhs[])
{
    char message[160];
    const bool lower = family.extraRow == 1;
    const bool step = nrhs == 6 && lower;
    if (nrhs != 5 && !step) {
        std::snprintf(
            message, sizeof message,
            lower ? "%s requires five or six input arguments." : "%s requires five input arguments.", module);
        raiseError(message);
        return;
    }
    if (step ? nlhs != 3 : (nlhs < 1 || nlhs > 2)) {
        std::snprintf(message, sizeof message,
                      step ? "%s requires three output arguments with a history."
                           : "%s requires one or two output arguments.",
                      module);
        raiseError(message);
        return;
    }
    Problem problem;
    if (!problemOk(family, prhs, step, problem)) {
        return;
    }
    if (step) {
        hybridStepCall(module, nlhs, plhs, prhs, problem);
    } else {
        choiceCall(module, lower, kernel, nlhs, plhs, prhs, problem);
    }
}

}  // namespace bandqr::detail
