// SPDX-License-Identifier: BSD-3-Clause
//
// The fuzz target's module list and argument rules, and how it reports a
// finding and compares outputs.
#include "fuzzing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fuzz {

const ModuleInfo modules[] = {
    {"upperBandFactor", Kind::Factor, false, false},   {"lowerBandFactor", Kind::Factor, true, false},
    {"upperBandRotate", Kind::Product, false, false},  {"upperBandRotateT", Kind::Product, false, true},
    {"lowerBandRotate", Kind::Product, true, false},   {"lowerBandRotateT", Kind::Product, true, true},
    {"upperBandSubst", Kind::Subst, false, false},     {"lowerBandSubst", Kind::Subst, true, false},
    {"upperBandTikhonov", Kind::Sweep, false, false},  {"lowerBandTikhonov", Kind::Sweep, true, false},
    {"upperBandRegparam", Kind::Choice, false, false}, {"lowerBandRegparam", Kind::Choice, true, false},
    {"bandqrOptions", Kind::Table, false, false},
};

static_assert(sizeof modules / sizeof modules[0] == moduleCount, "moduleCount counts the modules");

// The inputs the module takes (a choice: five, or six for a hybrid step).
int inputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Table     ? 0
           : m.kind == Kind::Choice  ? 5
           : m.kind == Kind::Sweep   ? 6
           : m.kind == Kind::Product ? 2
                                     : 3;
}

// The fewest outputs the module takes; a sweep takes one more as well.
int outputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Sweep ? 5 : m.kind == Kind::Factor ? 3 : 1;
}

bool outputCountOk(const ModuleInfo& m, int nlhs)
{
    return nlhs == outputCount(m) || (m.kind == Kind::Sweep && nlhs == outputCount(m) + 1);
}

bool isRealDouble(const Arg& a)
{
    return a.cls == HostClass::Double && !a.complex && !a.sparse;
}

// The vector argument rule: the larger count when the smaller is exactly 1.
std::ptrdiff_t vectorLength(const Arg& a)
{
    const std::ptrdiff_t m = std::ptrdiff_t(a.m), n = std::ptrdiff_t(a.n);
    if ((m < n ? m : n) != 1) {
        return -1;
    }
    return m > n ? m : n;
}

void finding(const char* what, const std::string& call, const std::string& detail)
{
    std::fprintf(stderr, "FINDING: %s\n  call: %s\n  %s\n", what, call.c_str(), detail.c_str());
    std::fflush(stderr);
    std::abort();
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The same bits, or NaN in both places.  For comparisons across code that
// may order the operands of a commutative operation differently: which NaN
// comes out of an operation on two NaNs (or of one making a NaN and one
// passing a NaN on) depends on that order, and IEEE 754 leaves it open.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t e = 0; e < a.size(); ++e) {
        if (std::memcmp(&a[e], &b[e], sizeof(double)) != 0 && !(std::isnan(a[e]) && std::isnan(b[e]))) {
            return false;
        }
    }
    return true;
}

// Where two arrays part, for a finding; with anyNaN, NaN matches NaN.
std::string difference(const std::vector<double>& got, const std::vector<double>& expected, bool anyNaN)
{
    if (got.size() != expected.size()) {
        return std::to_string(got.size()) + " elements, expected " + std::to_string(expected.size());
    }
    for (std::size_t e = 0; e < got.size(); ++e) {
        if (std::memcmp(&got[e], &expected[e], sizeof(double)) != 0 &&
            !(anyNaN && std::isnan(got[e]) && std::isnan(expected[e]))) {
            char text[96];
            std::snprintf(text, sizeof text, "element %zu: %a, expected %a", e, got[e], expected[e]);
            return text;
        }
    }
    return "";
}

const HostModule& loadedModule(const std::string& name)
{
    static std::map<std::string, HostModule> handles;
    HostModule& h = handles[name];
    if (h.entry == nullptr) {
        std::string message;
        h = hostLoadModule(std::string(BANDQR_MODULE_DIR) + "/" + name + BANDQR_MODULE_SUFFIX, &message);
        if (h.entry == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", name.c_str(), message.c_str());
            std::exit(2);
        }
    }
    return h;
}

}  // namespace fuzz
