// SPDX-License-Identifier: BSD-3-Clause
//
// The choice modules' model: what each argument and option must be, in the
// order of the modules' help.
#include "fuzzing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "choose.h"
#include "hybridStep.h"

using namespace bandqr;

namespace fuzz {

// The choice modules, upperBandRegparam and lowerBandRegparam.
//
// A call is gamma, delta, b, the rule as text and the options as a struct,
// and for the lower family's hybrid step a history; the model below states
// their checks in the order of the modules' help, and what an accepted call
// gives: mu, the info struct and a step's row as chooseMu and hybridStep
// give them on the settings that the options stand for (regparamModel.h),
// bit for bit but that any NaN matches any NaN.  Each accepted call's
// choice is also made again on another number of threads, which must change
// nothing.

namespace {

// The text of a char row, as the modules read it: a 1-by-N char of fewer
// than 32 characters with no NUL among them.
bool textOf(const Arg& a, std::string& text)
{
    if (a.cls != HostClass::Char || a.m != 1 || a.n >= 32 || a.text.find('\0') != std::string::npos) {
        return false;
    }
    text = a.text;
    return true;
}

bool isWord(const Arg& a, const char* const* words, std::size_t count)
{
    std::string text;
    if (!textOf(a, text)) {
        return false;
    }
    for (std::size_t w = 0; w < count; ++w) {
        if (text == words[w]) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool allFinite(const Arg& a)
{
    for (double v : a.values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

namespace {

bool isInteger(double v)
{
    return std::trunc(v) == v;
}

// An option's value as the help describes its kind.
bool optionValueOk(const Arg& a, OptionKind kind, std::ptrdiff_t n)
{
    if (kind == OptionKind::search) {
        return isWord(a, regparamModel::searchWords, 2);
    }
    if (kind == OptionKind::stop) {
        return isWord(a, regparamModel::stopWords, 4);
    }
    if (!isRealDouble(a)) {
        return false;
    }
    if (kind == OptionKind::vector) {
        return vectorLength(a) == n && allFinite(a);
    }
    if (kind == OptionKind::range) {
        return a.m * a.n == 2 && allFinite(a) && a.values[0] > 0.0 && a.values[0] < a.values[1];
    }
    if (a.m != 1 || a.n != 1 || !std::isfinite(a.values[0])) {
        return false;
    }
    const double v = a.values[0];
    switch (kind) {
    case OptionKind::positive: return v > 0.0;
    case OptionKind::nonnegative: return v >= 0.0;
    case OptionKind::weight: return v > 0.0 && v <= 1.0;
    case OptionKind::count: return v >= 1.0 && isInteger(v);
    case OptionKind::integer: return v >= 0.0 && isInteger(v);
    case OptionKind::points: return v >= 3.0 && v <= 1e6 && isInteger(v);
    case OptionKind::flag: return v == 0.0 || v == 1.0;
    default: return false;
    }
}

}  // namespace

bool hasField(const Arg& options, const char* name)
{
    for (const std::string& f : options.fieldNames) {
        if (f == name) {
            return true;
        }
    }
    return false;
}

Verdict judgeChoice(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    Verdict v;
    v.read.assign(args.size(), false);
    const std::string name = m.name;
    v.step = m.lower && args.size() == 6;
    if (args.size() != 5 && !v.step) {
        v.message = name +
                    (m.lower ? " requires five or six input arguments." : " requires five input arguments.");
        return v;
    }
    if (v.step ? nlhs != 3 : nlhs < 1 || nlhs > 2) {
        v.message = name + (v.step ? " requires three output arguments with a history."
                                   : " requires one or two output arguments.");
        return v;
    }
    const std::ptrdiff_t extraRow = m.lower ? 1 : 0;
    if (!bidiagonalOk(args, extraRow, v)) {
        v.read.assign(args.size(), false);
        return v;
    }
    // The values of gamma and delta are read once their sizes and classes
    // pass, b's once its own do.
    v.read.resize(args.size(), false);
    v.read[2] = false;
    if (args[0].unbacked || (v.read[1] && args[1].unbacked)) {
        return v;
    }
    if (!allFinite(args[0]) || (v.read[1] && !allFinite(args[1]))) {
        v.message = "gamma and delta must hold finite values.";
        return v;
    }
    const Arg& b = args[2];
    if (!columnBOk(b, v.n, extraRow, v)) {
        return v;
    }
    v.read[2] = true;
    if (b.unbacked) {
        return v;
    }
    if (!allFinite(b)) {
        v.message = "b must hold finite values.";
        return v;
    }
    if (!isWord(args[3], regparamModel::ruleNames, 6)) {
        v.message = "rule must be 'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed'.";
        return v;
    }
    v.rule = args[3].text;

    const Arg& o = args[4];
    if (o.cls != HostClass::Struct || o.m != 1 || o.n != 1) {
        v.message = "options must be a 1-by-1 struct.";
        return v;
    }
    for (std::size_t f = 0; f < o.fieldNames.size(); ++f) {
        const std::string& field = o.fieldNames[f];
        const OptionRule* rule = regparamModel::optionRule(field, v.step);
        if (rule == nullptr) {
            v.message = "options." + field.substr(0, 64) + " is not an option of this call.";
            return v;
        }
        const Arg& value = o.fieldValues[f];
        if (!o.fieldSet[f] || !optionValueOk(value, rule->kind, v.n)) {
            v.message = "options." + field + " must be " + rule->what + ".";
            return v;
        }
        if (rule->kind == OptionKind::search || rule->kind == OptionKind::stop) {
            v.options.push_back(regparamModel::OptionValue::word(field, value.text));
        } else {
            v.options.emplace_back(field, value.values);
        }
    }
    const char* const needs[][2] = {{"discrepancy", "target"}, {"optimal", "xtrue"}, {"fixed", "mu"}};
    for (const auto& need : needs) {
        if (v.rule == need[0] && !hasField(o, need[1])) {
            v.message = std::string("options.") + need[1] + " is needed by the rule '" + need[0] + "'.";
            return v;
        }
    }
    if (v.step) {
        if (!hasField(o, "dataRows")) {
            v.message = "options.dataRows is needed with a history.";
            return v;
        }
        if (regparamModel::textOption(v.options, "stop", "") == "discrepancy" && !hasField(o, "target")) {
            v.message = "options.target is needed by the stop 'discrepancy'.";
            return v;
        }
        if (hasField(o, "xtrue") && !hasField(o, "xtrueNorm")) {
            v.message = "options.xtrueNorm is needed with options.xtrue and a history.";
            return v;
        }
        // r rows of steps done, r < j: the call makes steps r+1 to j.
        const Arg& history = args[5];
        if (!isRealDouble(history) || history.m >= std::size_t(v.n) ||
            (history.n != std::size_t(historyColumns) && history.m > 0)) {
            v.message = "history must be a real double r-by-13 matrix with r < j, a row per step done.";
            return v;
        }
        if (regparamModel::scalarOption(v.options, "grid", 0.0) != 0.0 && history.m + 1 != std::size_t(v.n)) {
            v.message = "history must have j - 1 rows with options.grid.";
            return v;
        }
        v.read[5] = history.m > 0;
    }
    for (int output = 0; output < nlhs; ++output) {
        v.outputs.push_back({1, output == 2 ? historyColumns : 1});
    }
    return v;
}

}  // namespace fuzz
