// SPDX-License-Identifier: BSD-3-Clause
//
// The choice modules' contract as their tests and the fuzz target state it,
// apart from the gateway: the settings of choose.h and hybridStep.h that an
// accepted options struct stands for (as the modules' help defines them),
// and the info struct that a choice's result makes.  A caller checks its
// options first; these functions assume them valid.
#ifndef BANDQR_TESTS_REGPARAM_MODEL_H
#define BANDQR_TESTS_REGPARAM_MODEL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "choose.h"
#include "host.h"
#include "hybridStep.h"

namespace regparamModel {

using namespace bandqr;

// A field of options: a row of doubles, or text.
struct OptionValue {
    OptionValue(std::string field, std::vector<double> values)
        : name(std::move(field)), numbers(std::move(values))
    {}
    OptionValue(std::string field, std::initializer_list<double> values)
        : name(std::move(field)), numbers(values)
    {}
    static OptionValue word(std::string field, std::string chars)
    {
        OptionValue v(std::move(field), std::vector<double>());
        v.text = std::move(chars);
        return v;
    }
    std::string name;
    std::vector<double> numbers;
    std::string text;
};
using OptionList = std::vector<OptionValue>;

inline const OptionValue* optionNamed(const OptionList& options, const std::string& name)
{
    for (const OptionValue& v : options) {
        if (v.name == name) {
            return &v;
        }
    }
    return nullptr;
}

inline double scalarOption(const OptionList& options, const std::string& name, double otherwise)
{
    const OptionValue* v = optionNamed(options, name);
    return v != nullptr ? v->numbers[0] : otherwise;
}

inline std::string textOption(const OptionList& options, const std::string& name,
                              const std::string& otherwise)
{
    const OptionValue* v = optionNamed(options, name);
    return v != nullptr ? v->text : otherwise;
}

// What each option takes, and which calls take it: both, a hybrid step
// only, or a choice only (a step sets these itself).  what is the text of
// "options.<name> must be <what>."
enum class OptionKind {
    positive,
    nonnegative,
    weight,
    count,
    integer,
    range,
    points,
    flag,
    vector,
    search,
    stop
};
enum class OptionScope { both, step, choice };
struct OptionRule {
    const char* name;
    OptionKind kind;
    OptionScope scope;
    const char* what;
};
inline const OptionRule optionRules[] = {
    {"target", OptionKind::positive, OptionScope::both, "a positive finite scalar"},
    {"weight", OptionKind::weight, OptionScope::both, "a scalar in (0, 1]"},
    {"rows", OptionKind::count, OptionScope::both, "a positive integer"},
    {"nullity", OptionKind::integer, OptionScope::both, "an integer >= 0"},
    {"range", OptionKind::range, OptionScope::both, "a vector [low high] with 0 < low < high < Inf"},
    {"points", OptionKind::points, OptionScope::both, "an integer from 3 to 1e6"},
    {"tolerance", OptionKind::positive, OptionScope::both, "a positive finite scalar"},
    {"refine", OptionKind::flag, OptionScope::both, "0 or 1"},
    {"strict", OptionKind::flag, OptionScope::choice, "0 or 1"},
    {"xtrue", OptionKind::vector, OptionScope::both,
     "a real double vector of finite values, one per column of B"},
    {"outside", OptionKind::nonnegative, OptionScope::choice, "a finite scalar >= 0"},
    {"mu", OptionKind::nonnegative, OptionScope::both, "a finite scalar >= 0"},
    {"threads", OptionKind::integer, OptionScope::both, "0 (automatic) or a positive integer"},
    {"previous", OptionKind::nonnegative, OptionScope::choice, "a finite scalar >= 0"},
    {"search", OptionKind::search, OptionScope::choice, "'full' or 'follow'"},
    {"stop", OptionKind::stop, OptionScope::step, "'none', 'gcv', 'discrepancy' or 'change'"},
    {"stoptol", OptionKind::positive, OptionScope::step, "a positive finite scalar"},
    {"window", OptionKind::count, OptionScope::step, "a positive integer"},
    {"dataRows", OptionKind::count, OptionScope::step, "a positive integer"},
    {"modgcv", OptionKind::flag, OptionScope::step, "0 or 1"},
    {"xtrueNorm", OptionKind::positive, OptionScope::step, "a positive finite scalar"},
    {"grid", OptionKind::flag, OptionScope::step, "0 or 1"},
};
constexpr int optionCount = int(sizeof optionRules / sizeof optionRules[0]);

// The option of that name that the call takes (a step or a choice), or null.
inline const OptionRule* optionRule(const std::string& name, bool step)
{
    for (const OptionRule& o : optionRules) {
        if (name == o.name && o.scope != (step ? OptionScope::choice : OptionScope::step)) {
            return &o;
        }
    }
    return nullptr;
}

inline const char* const searchWords[] = {"full", "follow"};
inline const char* const stopWords[] = {"none", "gcv", "discrepancy", "change"};

inline const char* const ruleNames[] = {"gcv", "wgcv", "lcurve", "discrepancy", "optimal", "fixed"};
inline const ChoiceRule ruleValues[] = {ChoiceRule::gcv,         ChoiceRule::wgcv,    ChoiceRule::lcurve,
                                        ChoiceRule::discrepancy, ChoiceRule::optimal, ChoiceRule::fixed};

inline ChoiceRule ruleNamed(const std::string& rule)
{
    for (int r = 0; r < 6; ++r) {
        if (rule == ruleNames[r]) {
            return ruleValues[r];
        }
    }
    return ChoiceRule::gcv;
}

// A choice's settings.  Defaults: the weight 1 (0, the adaptive one, for
// 'wgcv'), the rows of B, no nullity, the grid [eps*s, s] of 100 points,
// tolerance 1e-10, refined, strict, the full search, threads automatic (a
// count beyond 256 asks for 256).
inline ChoiceSettings choiceSettings(const std::string& rule, const OptionList& o)
{
    ChoiceSettings s;
    s.rule = ruleNamed(rule);
    s.target = scalarOption(o, "target", 0.0);
    s.weight = scalarOption(o, "weight", s.rule == ChoiceRule::wgcv ? 0.0 : 1.0);
    s.rows = scalarOption(o, "rows", 0.0);
    s.nullity = scalarOption(o, "nullity", 0.0);
    if (const OptionValue* range = optionNamed(o, "range")) {
        s.rangeLow = range->numbers[0];
        s.rangeHigh = range->numbers[1];
    }
    s.points = std::ptrdiff_t(scalarOption(o, "points", 100.0));
    s.tolerance = scalarOption(o, "tolerance", 1e-10);
    s.refine = scalarOption(o, "refine", 1.0) != 0.0;
    s.strict = scalarOption(o, "strict", 1.0) != 0.0;
    const OptionValue* xtrue = optionNamed(o, "xtrue");
    s.xtrue = xtrue != nullptr ? xtrue->numbers.data() : nullptr;
    s.outside = scalarOption(o, "outside", 0.0);
    s.mu = scalarOption(o, "mu", 0.0);
    s.threads = int(std::min(scalarOption(o, "threads", 0.0), 256.0));
    s.previous = scalarOption(o, "previous", 0.0);
    s.search = textOption(o, "search", "full") == "follow" ? ChoiceSearch::follow : ChoiceSearch::full;
    return s;
}

// A hybrid step's: the choice's, modgcv, the rows of A, the stop (default
// 'none', stoptol 1e-6, window 3; a window of a million steps is as never
// reached as any longer one), xtrue as V_j'*x_true with ||x_true||.
inline HybridSettings hybridSettings(const std::string& rule, const OptionList& o)
{
    HybridSettings h;
    h.choice = choiceSettings(rule, o);
    h.modifiedGcv = scalarOption(o, "modgcv", 0.0) != 0.0;
    h.dataRows = scalarOption(o, "dataRows", 0.0);
    const std::string stop = textOption(o, "stop", "none");
    h.stop = stop == "gcv"           ? HybridStop::gcv
             : stop == "discrepancy" ? HybridStop::discrepancy
             : stop == "change"      ? HybridStop::change
                                     : HybridStop::none;
    h.stopTolerance = scalarOption(o, "stoptol", 1e-6);
    h.window = std::ptrdiff_t(std::min(scalarOption(o, "window", 3.0), 1e6));
    h.projection = h.choice.xtrue;
    h.xtrueNorm = scalarOption(o, "xtrueNorm", 0.0);
    return h;
}

inline const char* const infoNames[] = {"mu",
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
constexpr int choiceFields = 30;
// A step's info is lean (its row holds the step's quantities).
inline const char* const stepInfoNames[] = {"how",  "failure", "message", "evaluations",
                                            "stop", "reason",  "best"};
constexpr int stepFields = 7;

// The argument a failure names.
inline std::string failureWord(ChoiceFailure failure)
{
    switch (failure) {
    case ChoiceFailure::zeroB: return "gamma";
    case ChoiceFailure::zeroRhs: return "b";
    case ChoiceFailure::noFiniteValue: return "range";
    case ChoiceFailure::targetOutside: return "noise";
    case ChoiceFailure::none: break;
    }
    return "";
}

inline std::string stopWord(HybridStop stop)
{
    return stop == HybridStop::gcv           ? "gcv"
           : stop == HybridStop::discrepancy ? "discrepancy"
           : stop == HybridStop::change      ? "change"
                                             : "";
}

// What info holds: per field in order, its name, and its values (a column)
// or its text.
struct InfoModel {
    std::vector<std::string> names;
    std::vector<bool> isText;
    std::vector<std::vector<double>> numbers;
    std::vector<std::string> texts;

    void number(const char* name, std::vector<double> values)
    {
        names.push_back(name);
        isText.push_back(false);
        numbers.push_back(std::move(values));
        texts.emplace_back();
    }
    void text(const char* name, std::string value)
    {
        names.push_back(name);
        isText.push_back(true);
        numbers.emplace_back();
        texts.push_back(std::move(value));
    }
};

// grid: the eight columns of a choice (NaN where not evaluated); decision:
// a step's, whose info is the lean one.
inline InfoModel infoOf(const ChoiceResult& r, const std::vector<std::vector<double>>* grid,
                        const HybridDecision* decision)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    InfoModel m;
    const bool failed = r.failure != ChoiceFailure::none;
    if (decision != nullptr) {
        m.text("how", failed ? "" : choiceHowText(r.how));
        m.text("failure", failureWord(r.failure));
        m.text("message", r.message);
        m.number("evaluations", {double(r.evaluations)});
        m.number("stop", {double(decision->stop)});
        m.text("reason", stopWord(decision->reason));
        m.number("best", {double(decision->best + 1)});
        return m;
    }
    for (int f = 0; f < 8; ++f) {
        m.number(infoNames[f], grid != nullptr ? (*grid)[std::size_t(f)] : std::vector<double>());
    }
    const ChoicePoint& p = r.chosen;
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
                              r.index >= 0 ? double(r.index + 1) : nan,
                              double(r.edge),
                              double(r.flat),
                              double(r.unattained),
                              double(r.evaluations)};
    for (int f = 0; f < 19; ++f) {
        m.number(infoNames[8 + f], {scalars[f]});
    }
    m.text("how", failed ? "" : choiceHowText(r.how));
    m.text("failure", failureWord(r.failure));
    m.text("message", r.message);
    return m;
}

// The same double, or NaN in both.
inline bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Where info parts from the model ("" where it does not): its fields' names
// and order, each field's class and size (numbers a column, text a char
// row or 0-by-0 when empty), its values.
inline std::string infoDifference(const mxArray* info, const InfoModel& m)
{
    if (info == nullptr || !mxIsStruct(info) || mxGetM(info) != 1 || mxGetN(info) != 1) {
        return "info is no 1-by-1 struct";
    }
    const int fields = int(m.names.size());
    if (mxGetNumberOfFields(info) != fields) {
        return "info has " + std::to_string(mxGetNumberOfFields(info)) + " fields, not " +
               std::to_string(fields);
    }
    for (int f = 0; f < fields; ++f) {
        const std::string& name = m.names[std::size_t(f)];
        if (name != mxGetFieldNameByNumber(info, f)) {
            return "field " + std::to_string(f + 1) + " is " + mxGetFieldNameByNumber(info, f) + ", not " +
                   name;
        }
        const mxArray* value = mxGetField(info, 0, name.c_str());
        if (value == nullptr) {
            return name + " holds no value";
        }
        if (m.isText[std::size_t(f)]) {
            const std::string& text = m.texts[std::size_t(f)];
            if (!mxIsChar(value) || mxGetM(value) != (text.empty() ? 0u : 1u) || hostString(value) != text) {
                return name + " is not the text \"" + text + "\"";
            }
            continue;
        }
        const std::vector<double>& expected = m.numbers[std::size_t(f)];
        if (!mxIsDouble(value) || mxIsComplex(value) || mxIsSparse(value) || mxGetN(value) != 1 ||
            mxGetM(value) != expected.size()) {
            return name + " is no real double " + std::to_string(expected.size()) + "-by-1 matrix";
        }
        const std::vector<double> got = hostValues(value);
        for (std::size_t e = 0; e < got.size(); ++e) {
            if (hostIsUnwritten(got[e]) || !sameValue(got[e], expected[e])) {
                char text[128];
                std::snprintf(text, sizeof text, "%s(%zu) is %a, not %a", name.c_str(), e + 1, got[e],
                              expected[e]);
                return text;
            }
        }
    }
    return "";
}

}  // namespace regparamModel

#endif
