// SPDX-License-Identifier: BSD-3-Clause
//
// Fuzz bytes to a choice module's call: the data, the rule, the options
// struct and a step's history.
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

namespace {

// Decoding a choice's inputs.

// gamma, delta and b: finite values mostly, as entries one by one or as a
// geometric decay (the singular values of a discrete ill-posed problem), all
// zero at times (a choice that cannot be made), and at times one value that
// is not finite.
double decodeFinite(Bytes& in)
{
    switch (in.pickInt(0, 11)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return in.flag() ? std::numeric_limits<double>::denorm_min() : std::numeric_limits<double>::min();
    case 3: return in.flag() ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    case 4:
    case 5: return double(in.pickInt(-8, 8));
    case 6: return std::ldexp(in.flag() ? 1.0 : -1.0, in.pickInt(-1074, 1023));
    default: return -4.0 + 8.0 * double(in.pick(0, 1u << 20)) / double(1u << 20);
    }
}

void decodeChoiceData(Bytes& in, Arg& a)
{
    const std::size_t count = a.m * a.n;
    a.values.assign(count, 0.0);
    const int mode = in.pickInt(0, 15);
    if (mode < 6) {  // a decay c*r^i, r in (0, 1]
        const double c = decodeFinite(in);
        const double r = double(1 + in.pick(0, 255)) / 256.0;
        for (std::size_t e = 0; e < count; ++e) {
            a.values[e] = c * std::pow(r, double(e)) * (in.pickInt(0, 7) == 0 ? -1.0 : 1.0);
        }
    } else if (mode < 15) {
        for (double& v : a.values) {
            v = decodeFinite(in);
        }
    }  // else all zero
    if (count > 0 && in.pickInt(0, 7) == 0) {
        const double bad[] = {nan, -nan, inf, -inf};
        a.values[in.pickSize(0, count - 1)] = in.pickFrom(bad);
    }
}

// Text: mostly one of the words, else one changed a little (case, a
// character more or less, NUL, a byte beyond ASCII, too long), or text of
// another shape or no text at all.
void decodeText(Bytes& in, Arg& a, const char* const* words, int count)
{
    std::string text = words[in.pickInt(0, count - 1)];
    a.cls = HostClass::Char;
    switch (in.pickInt(0, 31) - 16) {
    case 10: text[0] = char(text[0] - 'a' + 'A'); break;
    case 11: {
        const char more[] = {' ', '\0', 'x', '\xe9'};
        text.insert(in.pickSize(0, text.size()), 1, in.pickFrom(more));
        break;
    }
    case 12: text.pop_back(); break;
    case 13: text = in.flag() ? "" : text + words[in.pickInt(0, count - 1)]; break;
    case 14: {
        const std::size_t lengths[] = {31, 32, 33, 40};
        text.resize(in.pickFrom(lengths), 'x');
        break;
    }
    case 15:
        // A char of another shape (its characters NUL), its codes as
        // doubles, or another class.
        switch (in.pickInt(0, 3)) {
        case 0:
            a.m = 2;
            a.n = text.size();
            return;
        case 1:
            a.m = text.size();
            a.n = 1;
            return;
        case 2:
            a.cls = HostClass::Double;
            a.m = 1;
            a.n = text.size();
            for (char c : text) {
                a.values.push_back(double(c));
            }
            return;
        default: {
            const HostClass others[] = {HostClass::Cell, HostClass::Struct, HostClass::Int8,
                                        HostClass::UInt16};
            a.cls = in.pickFrom(others);
            a.m = 1;
            a.n = 1;
            return;
        }
        }
    default: break;
    }
    a.m = text.empty() ? 0 : 1;
    a.n = text.size();
    a.text = text;
}

double decodePositive(Bytes& in)
{
    switch (in.pickInt(0, 7)) {
    case 0: return 1.0;
    case 1: return std::numeric_limits<double>::denorm_min();
    case 2: return std::numeric_limits<double>::max();
    case 3: return std::ldexp(1.0, in.pickInt(-1074, 1023));
    case 4: return double(in.pickInt(1, 8));
    default: return double(1 + in.pick(0, 1u << 20)) / double(1u << 18);  // (0, 4]
    }
}

// A value of an option of the kind, that passes its check or, with spoil,
// one that does not.
double decodeScalar(Bytes& in, OptionKind kind, std::ptrdiff_t n, bool spoil)
{
    const double tiny = std::numeric_limits<double>::denorm_min(), huge = std::numeric_limits<double>::max();
    if (spoil) {
        switch (kind) {
        case OptionKind::positive: {
            const double bad[] = {0.0, -0.0, -1.0, nan, inf, -inf, -tiny};
            return in.pickFrom(bad);
        }
        case OptionKind::nonnegative: {
            const double bad[] = {-tiny, -1.0, nan, inf, -inf, -huge};
            return in.pickFrom(bad);
        }
        case OptionKind::weight: {
            const double bad[] = {0.0, -0.5, 1.5, std::nextafter(1.0, 2.0), nan, inf};
            return in.pickFrom(bad);
        }
        case OptionKind::count: {
            const double bad[] = {0.0, 0.5, 1.5, -1.0, nan, inf, std::nextafter(1.0, 2.0)};
            return in.pickFrom(bad);
        }
        case OptionKind::integer: {
            const double bad[] = {-1.0, 0.5, nan, inf, -0.5, tiny};
            return in.pickFrom(bad);
        }
        case OptionKind::points: {
            const double bad[] = {2.0, 1e6 + 1.0, 3.5, 0.0, -3.0, nan, inf, 0x1p53};
            return in.pickFrom(bad);
        }
        default: {
            const double bad[] = {2.0, 0.5, -1.0, nan, tiny};
            return in.pickFrom(bad);
        }
        }
    }
    switch (kind) {
    case OptionKind::positive: return decodePositive(in);
    case OptionKind::nonnegative:
        return in.pickInt(0, 3) == 0 ? (in.flag() ? 0.0 : -0.0) : decodePositive(in);
    case OptionKind::weight: {
        const double good[] = {1.0, 0.5, tiny, std::nextafter(1.0, 0.0), double(1 + in.pick(0, 255)) / 256.0};
        return in.pickFrom(good);
    }
    case OptionKind::count:
    case OptionKind::integer: {
        const double good[] = {1.0,    2.0,  3.0,  double(in.pickInt(1, 8)), double(n + 1), 100.0,
                               0x1p53, huge, 1e300};
        const double v = in.pickFrom(good);
        return kind == OptionKind::integer && in.pickInt(0, 3) == 0 ? 0.0 : v;
    }
    case OptionKind::points: return double(in.pickInt(0, 15) == 0 ? in.pickInt(3, 300) : in.pickInt(3, 40));
    default: {  // a flag
        const double good[] = {0.0, 1.0, -0.0, 1.0};
        return in.pickFrom(good);
    }
    }
}

void decodeOptionValue(Bytes& in, Arg& a, OptionKind kind, std::ptrdiff_t n)
{
    if (kind == OptionKind::search) {
        decodeText(in, a, regparamModel::searchWords, 2);
        return;
    }
    if (kind == OptionKind::stop) {
        decodeText(in, a, regparamModel::stopWords, 4);
        return;
    }
    const int spoil = in.pickInt(0, 31) - 16;  // 13: the class, 14: the size, 15: a value
    a.cls = HostClass::Double;
    if (kind == OptionKind::vector) {
        const std::size_t count = std::size_t(n > 0 ? n : 0);
        a.m = 1;
        a.n = spoil == 14 ? count + 1 - 2 * std::size_t(in.flag() && count > 0) : count;
        if (in.flag()) {
            std::swap(a.m, a.n);
        }
        for (std::size_t e = 0; e < a.m * a.n; ++e) {
            a.values.push_back(decodeFinite(in));
        }
        if (spoil == 15 && !a.values.empty()) {
            a.values[in.pickSize(0, a.values.size() - 1)] = in.flag() ? nan : -inf;
        }
    } else if (kind == OptionKind::range) {
        const double low = std::ldexp(1.0 + double(in.pick(0, 255)) / 256.0, in.pickInt(-1074, 1000));
        const double factors[] = {2.0, 1e8, 1e300, std::ldexp(1.0, in.pickInt(1, 60))};
        double high = in.pickInt(0, 7) == 0 ? std::nextafter(low, inf) : low * in.pickFrom(factors);
        if (!std::isfinite(high)) {
            high = std::numeric_limits<double>::max();
        }
        a.values = {low, high};
        if (spoil == 15) {
            const double bad[][2] = {{1, 1},   {2, 1},   {0, 1},   {-1, 1},
                                     {1, inf}, {nan, 1}, {1, nan}, {-0.0, 1}};
            const auto& pair = bad[in.pickInt(0, 7)];
            a.values = {pair[0], pair[1]};
        }
        a.m = 1;
        a.n = 2;
        if (in.flag()) {
            std::swap(a.m, a.n);
        }
        if (spoil == 14) {
            a.n = 3;
            a.m = 1;
            a.values.push_back(2.0 * high);
        }
    } else {
        a.m = 1;
        a.n = 1;
        a.values = {decodeScalar(in, kind, n, spoil == 15)};
        if (spoil == 14) {
            const std::size_t sizes[][2] = {{0, 0}, {1, 2}, {2, 1}, {2, 2}};
            const auto& size = sizes[in.pickInt(0, 3)];
            a.m = size[0];
            a.n = size[1];
            a.values.assign(a.m * a.n, a.values[0]);
        }
    }
    if (spoil == 13) {
        const HostClass others[] = {HostClass::Int8, HostClass::Logical, HostClass::Char,
                                    HostClass::Cell, HostClass::Struct,  HostClass::Single};
        const int pick = in.pickInt(0, 7);
        if (pick < 6) {
            a.cls = others[pick];
        } else {
            (pick == 6 ? a.complex : a.sparse) = true;
        }
        a.values.clear();
    } else if (spoil == 12 && in.pickInt(0, 3) == 0) {  // no data: a size only
        a.unbacked = true;
        a.m = 1;
        a.n = std::size_t(1) << 32;
        a.values.clear();
    }
}

// The options: mostly a 1-by-1 struct of a few fields, most of them options
// that this call takes (of a choice, or of a step), at times another or an
// unknown name; each value decoded for its option's kind, at times none.
// The fields that the rule and a step need are added most of the time, a
// target mostly within (0, norm(b)), where a discrepancy can be met.
void addOption(Bytes& in, Arg& a, const std::string& name, OptionKind kind, std::ptrdiff_t n)
{
    if (hasField(a, name.c_str())) {
        return;  // MATLAB's struct has each name once
    }
    Arg value;
    const bool set = in.pickInt(0, 63) != 0;
    if (set) {
        decodeOptionValue(in, value, kind, n);
    }
    a.fieldNames.push_back(name);
    a.fieldValues.push_back(std::move(value));
    a.fieldSet.push_back(set);
}

void decodeOptions(Bytes& in, Arg& a, std::ptrdiff_t n, bool step, const std::string& rule, double bNorm)
{
    a.cls = HostClass::Struct;
    a.m = 1;
    a.n = 1;
    switch (in.pickInt(0, 31)) {
    case 30: {  // a struct array of another size, no fields
        const std::size_t sizes[][2] = {{0, 0}, {1, 2}, {2, 1}, {1, 0}};
        const auto& size = sizes[in.pickInt(0, 3)];
        a.m = size[0];
        a.n = size[1];
        return;
    }
    case 31: {
        const HostClass others[] = {HostClass::Double, HostClass::Cell, HostClass::Char};
        a.cls = in.pickFrom(others);
        a.m = in.pickSize(0, 1);
        a.n = a.m;
        a.values.assign(a.m * a.n, 1.0);
        return;
    }
    default: break;
    }
    static const std::string unknown[] = {"nosie", "Target", "tol", "method", "POINTS", std::string(80, 'k')};
    const int fields = in.pickInt(0, 7) == 0 ? in.pickInt(4, 8) : in.pickInt(0, 3);
    for (int f = 0; f < fields; ++f) {
        const int pick = in.pickInt(0, regparamModel::optionCount + 5);
        if (pick >= regparamModel::optionCount) {
            addOption(in, a, unknown[pick - regparamModel::optionCount], OptionKind::positive, n);
            continue;
        }
        const OptionRule& o = regparamModel::optionRules[pick];
        if (regparamModel::optionRule(o.name, step) != nullptr || in.pickInt(0, 7) == 0) {
            addOption(in, a, o.name, o.kind, n);
        }
    }
    std::vector<const char*> needs;
    if (rule == "discrepancy" || (step && in.pickInt(0, 3) == 0)) {
        needs.push_back("target");
    }
    if (rule == "optimal" || (step && in.pickInt(0, 3) == 0)) {
        needs.push_back("xtrue");
    }
    if (rule == "fixed") {
        needs.push_back("mu");
    }
    if (step) {
        needs.insert(needs.end(), {"stop", "dataRows", "xtrueNorm"});
    }
    for (std::size_t k = 0; k < needs.size(); ++k) {  // stop 'discrepancy' adds the target
        const char* name = needs[k];
        if (std::string(name) == "stop" && !hasField(a, "stop") && in.flag()) {
            addOption(in, a, name, OptionKind::stop, n);
            if (a.fieldSet.back() && a.fieldValues.back().text == "discrepancy") {
                needs.push_back("target");
            }
            continue;
        }
        if (in.pickInt(0, 7) != 0 && !hasField(a, name)) {
            addOption(in, a, name,
                      regparamModel::optionRule(name, true) != nullptr
                          ? regparamModel::optionRule(name, true)->kind
                          : regparamModel::optionRule(name, false)->kind,
                      n);
        }
    }
    for (std::size_t f = 0; f < a.fieldNames.size(); ++f) {
        Arg& value = a.fieldValues[f];
        if (a.fieldNames[f] == "target" && a.fieldSet[f] && value.values.size() == 1 &&
            value.values[0] > 0.0 && std::isfinite(bNorm) && bNorm > 0.0 && in.flag()) {
            value.values[0] = bNorm * double(1 + in.pick(0, 254)) / 256.0;
        }
    }
}

// The history of a run to step j = n: a real double (j-1)-by-13 mostly
// (one step), else of fewer rows (the steps after them in one call), its
// values plausible (finite, >= 0) or any.
void decodeHistory(Bytes& in, Arg& a, std::size_t n)
{
    a.m = n > 0 ? n - 1 : 0;
    if (a.m > 0 && in.pickInt(0, 3) == 0) {
        a.m = in.pickSize(0, a.m - 1);
    }
    a.n = std::size_t(historyColumns);
    if (in.pickInt(0, 3) == 0) {
        decodeSize(in, a.m, a.n, false, a);
    }
    if (in.pickInt(0, 3) == 0) {
        decodeClass(in, a);
    }
    if (!isRealDouble(a) || a.unbacked) {
        return;
    }
    const bool any = in.pickInt(0, 3) == 0;
    a.values.resize(a.m * a.n);
    for (double& v : a.values) {
        v = any ? decodeValue(in) : std::fabs(decodeFinite(in));
    }
}

// The arrays of the decoded arguments (a struct's values first).
void makeChoiceArray(Arg& a)
{
    if (a.unbacked) {
        a.array = hostCreateUnbacked(a.m, a.n);
    } else if (a.cls == HostClass::Char) {
        // Text of a row as decoded; any other char array holds NULs.
        if (a.m == 1 && a.text.size() == a.n) {
            a.array = hostCreateString(a.text);
        } else {
            a.text.assign(a.m * a.n, '\0');
            a.array = hostCreateArray(HostClass::Char, a.m, a.n);
        }
    } else if (a.cls == HostClass::Struct && a.m == 1 && a.n == 1) {
        std::vector<std::pair<std::string, mxArray*>> fields;
        for (std::size_t f = 0; f < a.fieldNames.size(); ++f) {
            if (a.fieldSet[f]) {
                makeChoiceArray(a.fieldValues[f]);
            }
            fields.emplace_back(a.fieldNames[f], a.fieldSet[f] ? a.fieldValues[f].array : nullptr);
        }
        a.array = hostCreateStruct(fields);
    } else if (isRealDouble(a)) {
        a.array = hostCreateMatrix(a.m, a.n, a.values);
    } else {
        a.array = hostCreateArray(a.cls, a.m, a.n, a.complex, a.sparse);
    }
}

}  // namespace

// A choice call: the counts (mostly five inputs, or six for a step of the
// lower family, and the outputs each takes), n mostly up to 12, and every
// input decoded for its role.
void decodeChoiceCall(Bytes& in, const ModuleInfo& m, int& nlhs, std::vector<Arg>& args)
{
    const bool step = m.lower && in.flag();
    const int nrhs = in.pickInt(0, 15) < 14 ? (step ? 6 : 5) : in.pickInt(0, 7);
    nlhs = in.pickInt(0, 15) < 14 ? (nrhs == 6 && m.lower ? 3 : in.pickInt(1, 2)) : in.pickInt(0, 4);
    const std::size_t n = in.pickInt(0, 15) == 0 ? in.pickSize(0, 48) : in.pickSize(1, 12);
    const std::size_t extraRow = m.lower ? 1 : 0;
    args.assign(std::size_t(nrhs), Arg());
    double bNorm = 0.0;
    std::string rule;
    for (int k = 0; k < nrhs; ++k) {
        Arg& a = args[std::size_t(k)];
        if (k < 3) {
            // The size and class it takes mostly, else as for the other
            // modules' inputs.
            const std::size_t rows[] = {n, n > 0 ? n - 1 + extraRow : extraRow, n + extraRow};
            a.m = rows[k];
            a.n = 1;
            if (in.pickInt(0, 3) == 0) {
                decodeSize(in, rows[k], 1, k < 2, a);
            } else if (k < 2 && in.flag()) {
                std::swap(a.m, a.n);
            }
            if (in.pickInt(0, 3) == 0) {
                decodeClass(in, a);
            }
            if (isRealDouble(a) && !a.unbacked) {
                decodeChoiceData(in, a);
            }
            if (k == 2) {
                for (double v : a.values) {
                    bNorm = std::hypot(bNorm, v);
                }
            }
        } else if (k == 3) {
            decodeText(in, a, regparamModel::ruleNames, 6);
            rule = a.text;
        } else if (k == 4) {
            decodeOptions(in, a, std::ptrdiff_t(n), nrhs == 6, rule, bNorm);
        } else {
            decodeHistory(in, a, n);
        }
        makeChoiceArray(a);
    }
}

}  // namespace fuzz
