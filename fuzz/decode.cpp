// SPDX-License-Identifier: BSD-3-Clause
//
// Fuzz bytes to the arguments of a call of the factor, product,
// substitution and sweep modules: sizes near those a module takes, classes,
// values from the special doubles and from the bytes; and a call described
// for a finding.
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

namespace fuzz {

namespace {

const double specials[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    0x0.fffffffffffffp-1022,  // the largest subnormal
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1.0,
    -1.0,
};

const int specialCount = int(sizeof specials / sizeof specials[0]);

}  // namespace

double decodeValue(Bytes& in)
{
    const int pick = in.pickInt(0, 2 * specialCount + 7);
    if (pick < specialCount) {
        return specials[pick];
    }
    if (pick < 2 * specialCount) {  // a small integer: exact sums and ties
        return double(in.pickInt(-8, 8));
    }
    if (pick < 2 * specialCount + 4) {  // any bit pattern
        const std::uint64_t bits = in.pick(0, std::numeric_limits<std::uint64_t>::max());
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // The host marks unwritten elements with one signalling NaN; an
        // input must not carry it, or a copied element would look unwritten.
        return bits == hostUnwrittenBits ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    return -4.0 + 8.0 * double(in.pick(0, 1u << 20)) / double(1u << 20);
}

// The values a sweep checks: each decoder gives one that passes its check,
// or with spoil one that fails it.

namespace {

double decodeMu(Bytes& in, bool spoil)
{
    if (spoil) {
        const double bad[] = {nan,
                              -nan,
                              inf,
                              -inf,
                              -std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::min(),
                              -1.0,
                              -0.5,
                              -std::numeric_limits<double>::max()};
        return in.pickFrom(bad);
    }
    switch (in.pickInt(0, 7)) {
    case 1: {
        const double edges[] = {-0.0,
                                std::numeric_limits<double>::denorm_min(),
                                0x0.fffffffffffffp-1022,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                1.0};
        return in.pickFrom(edges);
    }
    case 2: return double(in.pickInt(0, 8));
    case 3:  // every power of two, for the norms' scaling
        return std::ldexp(1.0, in.pickInt(-1074, 1023));
    case 4: {  // any finite value >= 0
        std::uint64_t bits = in.pick(0, std::numeric_limits<std::uint64_t>::max()) >> 1;
        if ((bits >> 52) == 0x7ff) {
            bits &= ~(std::uint64_t(1) << 62);
        }
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 5:
    case 6: return 4.0 * double(in.pick(0, 1u << 20)) / double(1u << 20);
    case 7: {
        const double v = std::fabs(decodeValue(in));
        return std::isfinite(v) ? v : 0.0;
    }
    default: return 0.0;
    }
}

// A 1-based index into k values of mu.
double decodeIndex(Bytes& in, std::ptrdiff_t k, bool spoil)
{
    const double last = double(k > 0 ? k : 0);
    if (spoil) {
        const double bad[] = {0.0,
                              -0.0,
                              -1.0,
                              last + 1.0,
                              last + 0.5,
                              std::nextafter(last, inf),
                              std::nextafter(1.0, 0.0),
                              1.5,
                              0.5,
                              std::numeric_limits<double>::denorm_min(),
                              nan,
                              inf,
                              -inf,
                              std::numeric_limits<double>::max(),
                              0x1p53 + 2.0};
        return in.pickFrom(bad);
    }
    return double(1 + in.pickSize(0, std::size_t(k > 1 ? k - 1 : 0)));
}

double decodeThreads(Bytes& in, bool spoil)
{
    if (spoil) {
        const double bad[] = {nan,
                              inf,
                              -inf,
                              -1.0,
                              0.5,
                              1.5,
                              std::nextafter(4.0, inf),
                              std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::max()};
        return in.pickFrom(bad);
    }
    if (in.pickInt(0, 7) == 7) {  // -0, and counts beyond any blocks of mu
        const double others[] = {-0.0,      5.0,    64.0,   1e6,
                                 1e6 + 1.0, 0x1p31, 0x1p63, std::numeric_limits<double>::max()};
        return in.pickFrom(others);
    }
    return double(in.pickInt(0, 4));
}

const std::size_t maxElements = 4096;

}  // namespace

// A size near the one the module takes (m0-by-n0), or something else.
void decodeSize(Bytes& in, std::size_t m0, std::size_t n0, bool vector, Arg& a)
{
    const std::size_t huge[] = {(std::size_t(1) << 31),     (std::size_t(1) << 31) + 1,
                                (std::size_t(1) << 32) - 1, (std::size_t(1) << 32),
                                (std::size_t(1) << 32) + 1, (std::size_t(1) << 32) + 2,
                                (std::size_t(1) << 33) + 3};
    a.m = m0;
    a.n = n0;
    switch (in.pickInt(0, 15)) {
    case 9:  // transposed, as rows and columns are for vectors
    case 10:
        a.m = n0;
        a.n = m0;
        break;
    case 11:  // one count off by one
        if (in.flag()) {
            a.m = in.flag() ? m0 + 1 : (m0 > 0 ? m0 - 1 : 0);
        } else {
            a.n = in.flag() ? n0 + 1 : (n0 > 0 ? n0 - 1 : 0);
        }
        break;
    case 12:  // empty
        a.m = in.pickSize(0, 3);
        a.n = a.m == 0 ? in.pickSize(0, 3) : 0;
        break;
    case 13:  // small
        a.m = in.pickSize(0, 6);
        a.n = in.pickSize(0, 6);
        break;
    case 14:  // a count beyond 2^31, the other one the module's or small
        a.unbacked = true;
        if (in.flag()) {
            a.m = in.pickFrom(huge);
        } else {
            a.n = in.pickFrom(huge);
        }
        if (in.flag()) {
            (a.m > a.n ? a.n : a.m) = in.pickSize(0, 3);
        }
        break;
    case 15:
        a.m = in.pickSize(0, 80);
        a.n = in.pickSize(0, 80);
        break;
    default:  // the size it takes, a vector as a row or a column
        if (vector && in.flag()) {
            a.m = n0;
            a.n = m0;
        }
        break;
    }
    if (!a.unbacked && a.m * a.n > maxElements) {
        a.m = m0;
        a.n = n0;
    }
}

void decodeClass(Bytes& in, Arg& a)
{
    const HostClass others[] = {HostClass::Single, HostClass::Int8,    HostClass::UInt8,  HostClass::Int16,
                                HostClass::UInt16, HostClass::Int32,   HostClass::UInt32, HostClass::Int64,
                                HostClass::UInt64, HostClass::Logical, HostClass::Char,   HostClass::Cell,
                                HostClass::Struct};
    const int pick = in.pickInt(0, 15);
    if (pick == 13) {
        a.cls = in.pickFrom(others);
    } else if (pick == 14) {
        a.complex = true;
    } else if (pick == 15) {
        a.sparse = true;
    }
    // Only a real double array or a sparse one can report a size without
    // holding data.
    if (a.unbacked && !isRealDouble(a)) {
        a.cls = HostClass::Double;
        a.complex = false;
        a.sparse = true;
        a.unbacked = false;
    }
}

// The input sizes that module m takes for problem size n (a sweep: with k
// values of mu and s solutions).
void targetSize(const ModuleInfo& m, int index, std::size_t n, std::size_t k, std::size_t s,
                std::size_t& rows, std::size_t& columns, bool& vector)
{
    const std::size_t extraRow = m.lower ? 1 : 0;
    vector = false;
    columns = 1;
    if (m.kind == Kind::Sweep) {
        const std::size_t sizes[] = {n, n > 0 ? n - 1 + extraRow : extraRow, n + extraRow, k, s, 1};
        rows = sizes[index];
        vector = index == 0 || index == 1 || index == 3 || index == 4;
        if (index == 4 && s == 0) {
            columns = 0;  // []
        }
        return;
    }
    if (m.kind == Kind::Product) {
        if (index == 0) {
            rows = 2 * n + extraRow - (n == 0 && extraRow == 0 ? 0 : 1);
            columns = 2;
        } else {
            rows = 2 * n + extraRow;
        }
        return;
    }
    switch (index) {
    case 0:
        rows = n;
        vector = true;
        return;
    case 1:
        rows = m.kind == Kind::Factor && m.lower ? n : (n > 0 ? n - 1 : 0);
        vector = true;
        return;
    default: rows = m.kind == Kind::Factor ? 1 : n; return;
    }
}

void makeArray(Bytes& in, Arg& a, Role role, std::ptrdiff_t k)
{
    if (a.unbacked) {
        a.array = hostCreateUnbacked(a.m, a.n);
        return;
    }
    if (!isRealDouble(a)) {
        a.array = hostCreateArray(a.cls, a.m, a.n, a.complex, a.sparse);
        return;
    }
    const std::size_t count = a.m * a.n;
    std::vector<double>& values = a.values;
    values.resize(count);
    if (role != Role::Data) {
        // Every value one that passes, or one entry that fails.
        const bool spoil = count > 0 && in.pickInt(0, 3) == 3;
        const std::size_t bad = spoil ? in.pickSize(0, count - 1) : count;
        for (std::size_t e = 0; e < count; ++e) {
            values[e] = role == Role::Mu      ? decodeMu(in, e == bad)
                        : role == Role::Index ? decodeIndex(in, k, e == bad)
                                              : decodeThreads(in, e == bad);
        }
        a.array = hostCreateMatrix(a.m, a.n, values);
        return;
    }
    // A constant fill for most of the array keeps long inputs cheap; the
    // decoded values come first.
    const std::size_t decoded = in.pickSize(0, count);
    const double fill = decodeValue(in);
    for (std::size_t e = 0; e < count; ++e) {
        values[e] = e < decoded ? decodeValue(in) : fill;
    }
    a.array = hostCreateMatrix(a.m, a.n, values);
}

namespace {

// Reporting.

// Sizes and classes, the values of short inputs (%a: exact), text (bytes
// beyond printable ASCII as \xHH) and a struct's fields.
std::string describeArg(const Arg& a)
{
    std::string text = std::to_string(a.m) + "x" + std::to_string(a.n) + "/class" +
                       std::to_string(int(a.cls)) + (a.complex ? "/complex" : "") +
                       (a.sparse ? "/sparse" : "") + (a.unbacked ? "/unbacked" : "");
    if (!a.values.empty() && a.values.size() <= 64) {
        for (std::size_t e = 0; e < a.values.size(); ++e) {
            char value[32];
            std::snprintf(value, sizeof value, "%a", a.values[e]);
            text += (e == 0 ? "[" : " ") + std::string(value);
        }
        text += "]";
    }
    if (a.cls == HostClass::Char && !a.text.empty()) {
        text += "'";
        for (char c : a.text) {
            if (c >= ' ' && c <= '~') {
                text += c;
            } else {
                char byte[8];
                std::snprintf(byte, sizeof byte, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
                text += byte;
            }
        }
        text += "'";
    }
    if (a.cls == HostClass::Struct && !a.fieldNames.empty()) {
        for (std::size_t f = 0; f < a.fieldNames.size(); ++f) {
            text += (f == 0 ? "{" : ", ") + a.fieldNames[f] + "=" +
                    (a.fieldSet[f] ? describeArg(a.fieldValues[f]) : std::string("(none)"));
        }
        text += "}";
    }
    return text;
}

}  // namespace

std::string describe(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    std::string text = std::string(m.name) + " nlhs=" + std::to_string(nlhs) + " inputs:";
    for (const Arg& a : args) {
        text += " " + describeArg(a);
    }
    return text;
}

}  // namespace fuzz
