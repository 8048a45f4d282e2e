// SPDX-License-Identifier: BSD-3-Clause
//
// Coverage-guided fuzzing of the twelve modules through the embedded host.
//
// Each fuzz input is decoded into one call: a module, the numbers of outputs
// and inputs, and for every input a class, a size and its values.  The
// decoder leans towards the sizes a module accepts, so that many calls pass
// the checks and reach a kernel, and otherwise picks empty, tiny, wrong and
// huge sizes (arrays that report more than 2^31 rows and hold no data).
// Values are drawn from the special doubles (+-0, subnormals, +-Inf, NaN,
// +-DBL_MAX) as well as from the fuzz bytes.  The arguments whose values the
// sweeps check (mu, solutions, threads) get mostly values that pass and
// sometimes one that just fails (NaN, +-Inf, negative, a fraction, an index
// one past either end), so that both sides of each value check are reached.
// The choice modules' calls (see their section below) also take text (the
// rule, option words) and a struct of options, decoded for their roles.
// An input that starts with bidiagonaliseTag is a run of the Golub-Kahan
// driver's module (fuzzBidiagonalise.cpp).  Otherwise the first byte picks
// the module among the twelve in the order of the list;
// the corpus's inputs written for the first ten keep their meaning.
//
// Every call is judged against a model of the checks written from the
// modules' contract, independently of the gateways:
//   - a rejected call raised exactly the message the model names and
//     created nothing;
//   - an accepted call created exactly its outputs, with the model's sizes,
//     wrote every element, gave bit for bit what its kernel gives on the same
//     data, and left its inputs unchanged;
//   - no call took the data of an array that is not a real double matrix, or
//     of one that holds no data;
//   - no call left mxMalloc blocks behind, and a rejected call made none.
// The sweeps' outputs are also checked against the other statements of the
// same arithmetic: the same kernel on another number of threads, the plain
// scalar reference and, for every column of Y, the three-kernel chain
// factor, transposed product, substitution.  These agree bit for bit but for
// NaN, which there matches any NaN: the sign and payload of a NaN follow the
// order of the operands of an operation, which a compiler may swap in one
// loop and not in another (clang does, between the sweep's fused loops and
// between the sweep and its reference).
// A call that the model says would take the data of a huge input is not
// made: the data does not exist.  That is every accepted call with a huge
// input that its kernel reads (it would need a huge output too), and a sweep
// whose huge mu or solutions passes its size and class checks, since the
// value checks that follow read it.  A choice call that the model knows not
// to return (a known fault of the core, named where the model tells it) is
// not made either.
//
// A finding aborts with a description of the call on stderr.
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

#include "../tests/regparamModel.h"
#include "fuzzBidiagonalise.h"
#include "choose.h"
#include "factor.h"
#include "host.h"
#include "hybridStep.h"
#include "products.h"
#include "solveMany.h"
#include "solveManyReference.h"
#include "subst.h"

namespace {

enum class Kind { Factor, Product, Subst, Sweep, Choice };

struct ModuleInfo {
    const char* name;
    Kind kind;
    bool lower;
    bool transposed;  // products only
};

const ModuleInfo modules[] = {
    {"upperBandFactor", Kind::Factor, false, false},
    {"lowerBandFactor", Kind::Factor, true, false},
    {"upperBandRotate", Kind::Product, false, false},
    {"upperBandRotateT", Kind::Product, false, true},
    {"lowerBandRotate", Kind::Product, true, false},
    {"lowerBandRotateT", Kind::Product, true, true},
    {"upperBandSubst", Kind::Subst, false, false},
    {"lowerBandSubst", Kind::Subst, true, false},
    {"upperBandTikhonov", Kind::Sweep, false, false},
    {"lowerBandTikhonov", Kind::Sweep, true, false},
    {"upperBandRegparam", Kind::Choice, false, false},
    {"lowerBandRegparam", Kind::Choice, true, false},
};
const int moduleCount = int(sizeof modules / sizeof modules[0]);

// The inputs the module takes (a choice: five, or six for a hybrid step).
int inputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Choice ? 5 : m.kind == Kind::Sweep ? 6 : m.kind == Kind::Product ? 2 : 3;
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

// What the decoder made of one input.
struct Arg {
    HostClass cls = HostClass::Double;
    bool complex = false;
    bool sparse = false;
    bool unbacked = false;
    std::size_t m = 0;
    std::size_t n = 0;
    std::vector<double> values;  // of a real double array with data
    std::string text;            // of a char row (0-by-0 when empty)
    // A 1-by-1 struct's fields in order: name, value, and whether it has one.
    std::vector<std::string> fieldNames;
    std::vector<Arg> fieldValues;
    std::vector<bool> fieldSet;
    mxArray* array = nullptr;    // a field's is owned by its struct
};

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

// The model's verdict on a call.
struct Verdict {
    std::string message;  // empty when the call is accepted
    std::ptrdiff_t n = 0;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> outputs;
    std::vector<bool> read;  // inputs whose data the call takes, accepted or not
    // A sweep's k values of mu, the 0-based indices of its solutions and the
    // threads asked for.
    std::ptrdiff_t k = 0;
    std::vector<std::ptrdiff_t> which;
    double threads = 0.0;
    // A choice's: whether a hybrid step, the rule, and the options it was
    // given (each valid, in their order).
    bool step = false;
    std::string rule;
    regparamModel::OptionList options;
};

std::string classMessage(const char* name)
{
    return std::string(name) + " must be a real double matrix.";
}

std::string countMessage(const ModuleInfo& m, bool inputs)
{
    const char* words[] = {"zero", "one", "two", "three", "four", "five", "six"};
    const int count = inputs ? inputCount(m) : outputCount(m);
    if (!inputs && m.kind == Kind::Sweep) {
        return std::string(m.name) + " requires five or six output arguments.";
    }
    return std::string(m.name) + " requires " + words[count] +
           (inputs ? " input argument" : " output argument") + (count == 1 ? "." : "s.");
}

// gamma, then delta of n - 1 + extraRow entries, examined only when it
// should hold an entry; returns false with the message set on a failure.
// On success the first three inputs are marked read as a kernel reads them.
bool bidiagonalOk(const std::vector<Arg>& args, std::ptrdiff_t extraRow, Verdict& v)
{
    v.n = vectorLength(args[0]);
    if (v.n < 1) {
        v.message = "gamma must be an n-by-1 or a 1-by-n matrix.";
        return false;
    }
    if (!isRealDouble(args[0])) {
        v.message = classMessage("gamma");
        return false;
    }
    const std::ptrdiff_t deltaLength = v.n - 1 + extraRow;
    if (deltaLength >= 1) {
        if (vectorLength(args[1]) != deltaLength) {
            v.message = extraRow == 1 ? "delta must be an n-by-1 or a 1-by-n matrix."
                                      : "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.";
            return false;
        }
        if (!isRealDouble(args[1])) {
            v.message = classMessage("delta");
            return false;
        }
    }
    v.read = {true, deltaLength >= 1, true};
    return true;
}

// b: a column of n + extraRow entries, real double; false with the message
// set on a failure.
bool columnBOk(const Arg& b, std::ptrdiff_t n, std::ptrdiff_t extraRow, Verdict& v)
{
    if (std::ptrdiff_t(b.m) != n + extraRow || b.n != 1) {
        v.message = extraRow == 1 ? "b must be an (n+1)-by-1 matrix." : "b must be an n-by-1 matrix.";
        return false;
    }
    if (!isRealDouble(b)) {
        v.message = classMessage("b");
        return false;
    }
    return true;
}

// The sweeps' value checks, stated on the values themselves.
bool muValueOk(double mu)
{
    return std::isfinite(mu) && mu >= 0.0;  // -0 included
}

bool indexOk(double index, std::ptrdiff_t k)
{
    return std::isfinite(index) && index >= 1.0 && index <= double(k) && std::trunc(index) == index;
}

bool threadsValueOk(double threads)
{
    return std::isfinite(threads) && threads >= 0.0 && std::trunc(threads) == threads;
}

bool allFinite(const Arg& a);

// A sweep, after the counts.  The value checks of mu, solutions and threads
// read their data once their size and class checks have passed, whether or
// not a later check fails, and those of gamma, delta and b come last; an
// input read without data ends the judgement (the call is not made).
Verdict judgeSweep(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    Verdict v;
    const std::ptrdiff_t extraRow = m.lower ? 1 : 0;
    const bool ok = bidiagonalOk(args, extraRow, v);
    const bool deltaRead = ok && v.read[1];
    v.read.assign(args.size(), false);
    if (!ok) {
        return v;
    }
    const Arg& b = args[2];
    if (!columnBOk(b, v.n, extraRow, v)) {
        return v;
    }

    const Arg& mu = args[3];
    v.k = vectorLength(mu);
    if (v.k < 1) {
        v.message = "mu must be a k-by-1 or a 1-by-k matrix.";
        return v;
    }
    if (!isRealDouble(mu)) {
        v.message = classMessage("mu");
        return v;
    }
    v.read[3] = true;
    if (mu.unbacked) {
        return v;
    }
    for (double value : mu.values) {
        if (!muValueOk(value)) {
            v.message = "mu must hold finite values >= 0.";
            return v;
        }
    }

    const Arg& chosen = args[4];
    const std::ptrdiff_t solutions = chosen.m == 0 || chosen.n == 0 ? 0 : vectorLength(chosen);
    if (solutions < 0) {
        v.message = "solutions must be a vector or empty.";
        return v;
    }
    if (!isRealDouble(chosen)) {
        v.message = classMessage("solutions");
        return v;
    }
    if (solutions > 0) {
        v.read[4] = true;
        if (chosen.unbacked) {
            return v;
        }
        for (double index : chosen.values) {
            if (!indexOk(index, v.k)) {
                v.message = "solutions must hold integers from 1 to numel(mu).";
                return v;
            }
            v.which.push_back(std::ptrdiff_t(index) - 1);
        }
    }

    const Arg& threads = args[5];
    if (threads.m != 1 || threads.n != 1) {
        v.message = "threads must be a scalar.";
        return v;
    }
    if (!isRealDouble(threads)) {
        v.message = classMessage("threads");
        return v;
    }
    v.read[5] = true;
    if (threads.unbacked) {
        return v;
    }
    v.threads = threads.values[0];
    if (!threadsValueOk(v.threads)) {
        v.message = "threads must be 0 (automatic) or a positive integer.";
        return v;
    }

    // The values of gamma, delta and b last (after the memory check, which
    // small calls pass).
    v.read[0] = true;
    v.read[1] = deltaRead;
    v.read[2] = true;
    if (args[0].unbacked || (deltaRead && args[1].unbacked) || b.unbacked) {
        return v;
    }
    if (!allFinite(args[0]) || (deltaRead && !allFinite(args[1]))) {
        v.message = "gamma and delta must hold finite values.";
        return v;
    }
    if (!allFinite(b)) {
        v.message = "b must hold finite values.";
        return v;
    }
    v.outputs = {{v.n, solutions}};
    for (int o = 1; o < nlhs; ++o) {
        v.outputs.push_back({v.k, 1});
    }
    return v;
}

// The modules but the sweeps read their inputs only when the call is
// accepted.
Verdict judgeSingle(const ModuleInfo& m, const std::vector<Arg>& args)
{
    Verdict v;
    const std::ptrdiff_t extraRow = m.lower ? 1 : 0;
    switch (m.kind) {
    case Kind::Factor: {
        if (!bidiagonalOk(args, extraRow, v)) {
            return v;
        }
        if (args[2].m != 1 || args[2].n != 1) {
            v.message = "mu must be a scalar.";
            return v;
        }
        if (!isRealDouble(args[2])) {
            v.message = classMessage("mu");
            return v;
        }
        v.outputs = {{2 * v.n + extraRow - 1, 2}, {v.n, 1}, {v.n - 1, 1}};
        return v;
    }
    case Kind::Product: {
        const Arg& Q = args[0];
        const Arg& x = args[1];
        const std::ptrdiff_t rows = std::ptrdiff_t(x.m);
        v.n = (rows - extraRow) / 2;
        const std::ptrdiff_t length = 2 * v.n + extraRow;
        if (rows != length || x.n != 1) {
            v.message = m.lower ? "x must be an (2*n+1)-by-1 matrix." : "x must be an (2*n)-by-1 matrix.";
            return v;
        }
        if (!isRealDouble(x)) {
            v.message = classMessage("x");
            return v;
        }
        if (std::ptrdiff_t(Q.m) != length - 1 || Q.n != 2) {
            v.message = m.lower ? "Q must be an (2*n)-by-2 matrix." : "Q must be an (2*n-1)-by-2 matrix.";
            return v;
        }
        if (!isRealDouble(Q)) {
            v.message = classMessage("Q");
            return v;
        }
        v.read = {true, true};
        v.outputs = {{length, 1}};
        return v;
    }
    case Kind::Subst: {
        if (!bidiagonalOk(args, 0, v)) {
            return v;
        }
        if (!columnBOk(args[2], v.n, 0, v)) {
            return v;
        }
        v.outputs = {{v.n, 1}};
        return v;
    }
    case Kind::Sweep:
    case Kind::Choice:
        break;
    }
    return v;
}

Verdict judge(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    Verdict v;
    if (int(args.size()) != inputCount(m)) {
        v.message = countMessage(m, true);
    } else if (!outputCountOk(m, nlhs)) {
        v.message = countMessage(m, false);
    } else if (m.kind == Kind::Sweep) {
        v = judgeSweep(m, nlhs, args);
    } else {
        v = judgeSingle(m, args);
    }
    if (!v.message.empty() && m.kind != Kind::Sweep) {
        v.read.clear();
    }
    v.read.resize(args.size(), false);
    return v;
}

// Decoding.  The fuzz bytes are read front to back; once they run out,
// every choice is its lowest one.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    // A value in [lo, hi], from as many bytes as the range needs.
    std::uint64_t pick(std::uint64_t lo, std::uint64_t hi)
    {
        const std::uint64_t range = hi - lo;
        std::uint64_t value = 0;
        for (std::uint64_t span = range; span != 0 && left_ != 0; span >>= 8) {
            value = (value << 8) | *data_++;
            --left_;
        }
        return range == std::numeric_limits<std::uint64_t>::max() ? value : lo + value % (range + 1);
    }
    int pickInt(int lo, int hi)
    {
        return lo + int(pick(0, std::uint64_t(hi - lo)));
    }
    std::size_t pickSize(std::size_t lo, std::size_t hi)
    {
        return std::size_t(pick(lo, hi));
    }
    bool flag()
    {
        return pick(0, 1) == 1;
    }
    template <class T, std::size_t N>
    T pickFrom(const T (&values)[N])
    {
        return values[pick(0, N - 1)];
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

const double specials[] = {
    0.0, -0.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    0x0.fffffffffffffp-1022,  // the largest subnormal
    std::numeric_limits<double>::min(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1.0, -1.0,
};
const int specialCount = int(sizeof specials / sizeof specials[0]);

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
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

double decodeMu(Bytes& in, bool spoil)
{
    if (spoil) {
        const double bad[] = {nan, -nan, inf, -inf, -std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::min(), -1.0, -0.5,
                              -std::numeric_limits<double>::max()};
        return in.pickFrom(bad);
    }
    switch (in.pickInt(0, 7)) {
    case 1: {
        const double edges[] = {-0.0, std::numeric_limits<double>::denorm_min(),
                                0x0.fffffffffffffp-1022, std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(), 1.0};
        return in.pickFrom(edges);
    }
    case 2:
        return double(in.pickInt(0, 8));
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
    case 6:
        return 4.0 * double(in.pick(0, 1u << 20)) / double(1u << 20);
    case 7: {
        const double v = std::fabs(decodeValue(in));
        return std::isfinite(v) ? v : 0.0;
    }
    default:
        return 0.0;
    }
}

// A 1-based index into k values of mu.
double decodeIndex(Bytes& in, std::ptrdiff_t k, bool spoil)
{
    const double last = double(k > 0 ? k : 0);
    if (spoil) {
        const double bad[] = {0.0, -0.0, -1.0, last + 1.0, last + 0.5, std::nextafter(last, inf),
                              std::nextafter(1.0, 0.0), 1.5, 0.5,
                              std::numeric_limits<double>::denorm_min(), nan, inf, -inf,
                              std::numeric_limits<double>::max(), 0x1p53 + 2.0};
        return in.pickFrom(bad);
    }
    return double(1 + in.pickSize(0, std::size_t(k > 1 ? k - 1 : 0)));
}

double decodeThreads(Bytes& in, bool spoil)
{
    if (spoil) {
        const double bad[] = {nan, inf, -inf, -1.0, 0.5, 1.5, std::nextafter(4.0, inf),
                              std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::max()};
        return in.pickFrom(bad);
    }
    if (in.pickInt(0, 7) == 7) {  // -0, and counts beyond any blocks of mu
        const double others[] = {-0.0, 5.0, 64.0, 1e6, 1e6 + 1.0, 0x1p31, 0x1p63,
                                 std::numeric_limits<double>::max()};
        return in.pickFrom(others);
    }
    return double(in.pickInt(0, 4));
}

// What an input's values are checked for.
enum class Role { Data, Mu, Index, Threads };

const std::size_t maxElements = 4096;

// A size near the one the module takes (m0-by-n0), or something else.
void decodeSize(Bytes& in, std::size_t m0, std::size_t n0, bool vector, Arg& a)
{
    const std::size_t huge[] = {(std::size_t(1) << 31), (std::size_t(1) << 31) + 1,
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
    const HostClass others[] = {
        HostClass::Single, HostClass::Int8, HostClass::UInt8, HostClass::Int16, HostClass::UInt16,
        HostClass::Int32, HostClass::UInt32, HostClass::Int64, HostClass::UInt64,
        HostClass::Logical, HostClass::Char, HostClass::Cell, HostClass::Struct};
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
    default:
        rows = m.kind == Kind::Factor ? 1 : n;
        return;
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

// Reporting.

// Sizes and classes, the values of short inputs (%a: exact), text (bytes
// beyond printable ASCII as \xHH) and a struct's fields.
std::string describeArg(const Arg& a)
{
    std::string text = std::to_string(a.m) + "x" + std::to_string(a.n) + "/class" + std::to_string(int(a.cls)) +
                       (a.complex ? "/complex" : "") + (a.sparse ? "/sparse" : "") + (a.unbacked ? "/unbacked" : "");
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

std::string describe(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    std::string text = std::string(m.name) + " nlhs=" + std::to_string(nlhs) + " inputs:";
    for (const Arg& a : args) {
        text += " " + describeArg(a);
    }
    return text;
}

[[noreturn]] void finding(const char* what, const std::string& call, const std::string& detail = "")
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
std::string difference(const std::vector<double>& got, const std::vector<double>& expected,
                       bool anyNaN = false)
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

// A sweep kernel on the call's data (in: the inputs' values) for that
// request of threads: Y, rho, eta, trace, dEta2, and m - t when asked for.
std::vector<std::vector<double>> runSweep(const ModuleInfo& m, const Verdict& v,
                                          const std::vector<std::vector<double>>& in,
                                          int requested, bool residualTrace, const std::string& call)
{
    const std::ptrdiff_t solutions = std::ptrdiff_t(v.which.size());
    std::vector<std::vector<double>> out(residualTrace ? 6 : 5, std::vector<double>(std::size_t(v.k)));
    out[0].assign(std::size_t(v.n * solutions), 0.0);
    const int threads = solveManyThreads(v.n, v.k, requested);
    std::vector<double> work(solveManyWorkSize(v.n, v.k, threads));
    const SweepOutputs o{out[1].data(), out[2].data(), out[3].data(), out[4].data(),
                         residualTrace ? out[5].data() : nullptr, out[0].data()};
    const int status = (m.lower ? solveManyLower : solveManyUpper)(
        v.n, in[0].data(), v.read[1] ? in[1].data() : nullptr, in[2].data(), v.k, in[3].data(),
        solutions, v.which.data(), o, threads, work.data());
    if (status != 0) {
        finding("the sweep could not start its threads", call, std::to_string(threads) + " threads");
    }
    return out;
}

// The threads the gateway asks solveManyThreads for: a count beyond any
// machine's is asked for as 10^6.
int requestedThreads(double threads)
{
    return threads > 1e6 ? 1000000 : int(threads);
}

// The same sweep again, on other threads and with m - t asked for, the
// scalar reference, and every column of Y against the chain
//   factor(gamma, delta, mu_j) -> Q, g, d;  z = Q'*[b; 0];  y = g, d \ z(1:n).
void checkSweep(const ModuleInfo& m, const Verdict& v, const std::vector<std::vector<double>>& in,
                const std::vector<std::vector<double>>& expected, const std::string& call)
{
    const int requested = requestedThreads(v.threads);
    const int other = 1 + requested % 4;
    const std::vector<std::vector<double>> again = runSweep(m, v, in, other, true, call);
    for (std::size_t o = 0; o < expected.size(); ++o) {
        if (!sameValues(again[o], expected[o])) {
            finding("the sweep differs between thread counts", call,
                    "output " + std::to_string(o) + ", threads asked " + std::to_string(other) +
                        " and " + std::to_string(requested) + ": " +
                        difference(again[o], expected[o], true));
        }
    }

    const std::ptrdiff_t solutions = std::ptrdiff_t(v.which.size());
    std::vector<std::vector<double>> reference(6, std::vector<double>(std::size_t(v.k)));
    reference[0].assign(std::size_t(v.n * solutions), 0.0);
    const double* delta = v.read[1] ? in[1].data() : nullptr;
    solveManyReference(m.lower, v.n, in[0].data(), delta, in[2].data(), v.k, in[3].data(), solutions,
                       v.which.data(),
                       SweepOutputs{reference[1].data(), reference[2].data(), reference[3].data(),
                                    reference[4].data(), reference[5].data(), reference[0].data()});
    for (std::size_t o = 0; o < again.size(); ++o) {
        if (!sameValues(reference[o], again[o])) {
            finding("the sweep differs from its scalar reference", call,
                    "output " + std::to_string(o) + ": " + difference(again[o], reference[o], true));
        }
    }

    const std::size_t n = std::size_t(v.n), rows = 2 * n + (m.lower ? 1 : 0);
    std::vector<double> Q(2 * (rows - 1)), g(n), d(n), x(rows, 0.0), z(rows), y(n);
    std::copy(in[2].begin(), in[2].end(), x.begin());
    for (std::ptrdiff_t c = 0; c < solutions; ++c) {
        const double mu = in[3][std::size_t(v.which[std::size_t(c)])];
        (m.lower ? factorLower : factorUpper)(v.n, in[0].data(), delta, mu, Q.data(), g.data(), d.data());
        (m.lower ? rotateLowerT : rotateUpperT)(v.n, Q.data(), x.data(), z.data());
        substUpper(v.n, g.data(), d.data(), z.data(), y.data());
        const std::vector<double> column(expected[0].begin() + std::ptrdiff_t(std::size_t(c) * n),
                                         expected[0].begin() + std::ptrdiff_t(std::size_t(c + 1) * n));
        if (!sameValues(column, y)) {
            char text[64];
            std::snprintf(text, sizeof text, "column %td, mu = %a: ", c + 1, mu);
            finding("a column of Y differs from the three-kernel chain", call, text + difference(column, y, true));
        }
    }
}

// What the module's kernel gives on the inputs' data.
std::vector<std::vector<double>> kernelOutputs(const ModuleInfo& m, const Verdict& v,
                                               const std::vector<Arg>& args, const std::string& call)
{
    std::vector<std::vector<double>> out;
    for (const auto& size : v.outputs) {
        out.emplace_back(std::size_t(size.first * size.second), 0.0);
    }
    std::vector<std::vector<double>> in;
    for (std::size_t k = 0; k < args.size(); ++k) {
        in.push_back(v.read[k] ? hostValues(args[k].array) : std::vector<double>());
    }
    const double* delta = in.size() > 1 && v.read[1] ? in[1].data() : nullptr;
    switch (m.kind) {
    case Kind::Factor:
        (m.lower ? factorLower : factorUpper)(v.n, in[0].data(), delta, in[2][0], out[0].data(),
                                              out[1].data(), out[2].data());
        break;
    case Kind::Product: {
        auto kernel = m.lower ? (m.transposed ? rotateLowerT : rotateLower)
                              : (m.transposed ? rotateUpperT : rotateUpper);
        kernel(v.n, in[0].data(), in[1].data(), out[0].data());
        break;
    }
    case Kind::Subst:
        (m.lower ? substLower : substUpper)(v.n, in[0].data(), delta, in[2].data(), out[0].data());
        break;
    case Kind::Sweep:
        out = runSweep(m, v, in, requestedThreads(v.threads), v.outputs.size() == 6, call);
        checkSweep(m, v, in, out, call);
        break;    case Kind::Choice:  // checkChoiceOutputs
        break;
    }
    return out;
}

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

using regparamModel::OptionKind;
using regparamModel::OptionRule;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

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

bool allFinite(const Arg& a)
{
    for (double v : a.values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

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
        v.message = name + (m.lower ? " requires five or six input arguments." : " requires five input arguments.");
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
    case 10:
        text[0] = char(text[0] - 'a' + 'A');
        break;
    case 11: {
        const char more[] = {' ', '\0', 'x', '\xe9'};
        text.insert(in.pickSize(0, text.size()), 1, in.pickFrom(more));
        break;
    }
    case 12:
        text.pop_back();
        break;
    case 13:
        text = in.flag() ? "" : text + words[in.pickInt(0, count - 1)];
        break;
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
            const HostClass others[] = {HostClass::Cell, HostClass::Struct, HostClass::Int8, HostClass::UInt16};
            a.cls = in.pickFrom(others);
            a.m = 1;
            a.n = 1;
            return;
        }
        }
    default:
        break;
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
    case OptionKind::nonnegative: return in.pickInt(0, 3) == 0 ? (in.flag() ? 0.0 : -0.0) : decodePositive(in);
    case OptionKind::weight: {
        const double good[] = {1.0, 0.5, tiny, std::nextafter(1.0, 0.0), double(1 + in.pick(0, 255)) / 256.0};
        return in.pickFrom(good);
    }
    case OptionKind::count:
    case OptionKind::integer: {
        const double good[] = {1.0, 2.0, 3.0, double(in.pickInt(1, 8)), double(n + 1), 100.0, 0x1p53, huge, 1e300};
        const double v = in.pickFrom(good);
        return kind == OptionKind::integer && in.pickInt(0, 3) == 0 ? 0.0 : v;
    }
    case OptionKind::points:
        return double(in.pickInt(0, 15) == 0 ? in.pickInt(3, 300) : in.pickInt(3, 40));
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
            const double bad[][2] = {{1, 1}, {2, 1}, {0, 1}, {-1, 1}, {1, inf}, {nan, 1}, {1, nan}, {-0.0, 1}};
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
        const HostClass others[] = {HostClass::Int8, HostClass::Logical, HostClass::Char, HostClass::Cell,
                                    HostClass::Struct, HostClass::Single};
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
    default:
        break;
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
            addOption(in, a, name, regparamModel::optionRule(name, true) != nullptr
                                       ? regparamModel::optionRule(name, true)->kind
                                       : regparamModel::optionRule(name, false)->kind, n);
        }
    }
    for (std::size_t f = 0; f < a.fieldNames.size(); ++f) {
        Arg& value = a.fieldValues[f];
        if (a.fieldNames[f] == "target" && a.fieldSet[f] && value.values.size() == 1 && value.values[0] > 0.0 &&
            std::isfinite(bNorm) && bNorm > 0.0 && in.flag()) {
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

// The core on the call's data: mu, info's model and a step's row.
struct ChoiceOutputs {
    double mu;
    regparamModel::InfoModel info;
    std::vector<double> row;
};

ChoiceOutputs runChoice(const ModuleInfo& m, const Verdict& v, const std::vector<Arg>& args, int threads,
                        const std::string& call)
{
    const double* gamma = args[0].values.data();
    const double* delta = v.read[1] ? args[1].values.data() : nullptr;
    const double* b = args[2].values.data();
    ChoiceResult r;
    ChoiceOutputs out;
    int status;
    if (v.step) {
        // Steps r+1 to j one by one, each after the rows before it, to the
        // step that stops the run or fails (its row NaN); the rows made,
        // column-major.
        HybridSettings h = regparamModel::hybridSettings(v.rule, v.options);
        h.choice.threads = threads;
        std::vector<double> work(hybridStepWorkSize(v.n, h.choice.points, threads));
        const std::ptrdiff_t done = std::ptrdiff_t(args[5].m);
        std::vector<std::vector<double>> rows;  // every step's row, those given first
        for (std::ptrdiff_t i = 0; i < done; ++i) {
            rows.emplace_back();
            for (int c = 0; c < historyColumns; ++c) {
                rows.back().push_back(args[5].values[std::size_t(i + c * done)]);
            }
        }
        HybridDecision decision;
        status = 0;
        for (std::ptrdiff_t i = done + 1; i <= v.n && status == 0; ++i) {
            std::vector<double> before(std::size_t((i - 1) * historyColumns));
            for (std::ptrdiff_t t = 0; t < i - 1; ++t) {
                for (int c = 0; c < historyColumns; ++c) {
                    before[std::size_t(t + c * (i - 1))] = rows[std::size_t(t)][std::size_t(c)];
                }
            }
            std::vector<double> row(historyColumns, 0.0);
            status = hybridStep(i, gamma, delta, b, h, i > 1 ? before.data() : nullptr, row.data(), decision, r,
                                work.data());
            if (r.failure != ChoiceFailure::none) {
                row.assign(historyColumns, notANumber);
            }
            rows.push_back(row);
            if (r.failure != ChoiceFailure::none || decision.stop) {
                break;
            }
        }
        const std::size_t made = rows.size() - std::size_t(done);
        out.row.assign(made * historyColumns, 0.0);
        for (std::size_t i = 0; i < made; ++i) {
            for (int c = 0; c < historyColumns; ++c) {
                out.row[i + std::size_t(c) * made] = rows[std::size_t(done) + i][std::size_t(c)];
            }
        }
        out.info = regparamModel::infoOf(r, nullptr, &decision);
        if (status == 0 && regparamModel::scalarOption(v.options, "grid", 0.0) != 0.0) {
            // Step j's own choice with the rule on the whole grid, after
            // the j - 1 rows given.
            std::vector<std::vector<double>> grid(8, std::vector<double>(std::size_t(h.choice.points), notANumber));
            const ChoiceGrid g{grid[0].data(), grid[1].data(), grid[2].data(), grid[3].data(),
                               grid[4].data(), grid[5].data(), grid[6].data(), grid[7].data()};
            status = hybridStepChoice(v.n, gamma, delta, b, h, done > 0 ? args[5].values.data() : nullptr, g, r,
                                      work.data());
            out.info = regparamModel::infoOf(r, &grid, nullptr);
        }
    } else {
        ChoiceSettings s = regparamModel::choiceSettings(v.rule, v.options);
        s.threads = threads;
        std::vector<std::vector<double>> grid(8, std::vector<double>(std::size_t(s.points), notANumber));
        const ChoiceGrid g{grid[0].data(), grid[1].data(), grid[2].data(), grid[3].data(),
                           grid[4].data(), grid[5].data(), grid[6].data(), grid[7].data()};
        std::vector<double> work(chooseWorkSize(m.lower, v.n, s.points, threads));
        status = (m.lower ? chooseLower : chooseUpper)(v.n, gamma, delta, b, s, g, r, work.data());
        out.info = regparamModel::infoOf(r, &grid, nullptr);
    }
    if (status != 0) {
        finding("the choice could not start its threads", call, std::to_string(threads) + " threads");
    }
    out.mu = r.failure != ChoiceFailure::none ? notANumber : r.chosen.mu;
    return out;
}

bool sameInfo(const regparamModel::InfoModel& a, const regparamModel::InfoModel& b)
{
    if (a.texts != b.texts || a.numbers.size() != b.numbers.size()) {
        return false;
    }
    for (std::size_t f = 0; f < a.numbers.size(); ++f) {
        if (!sameValues(a.numbers[f], b.numbers[f])) {
            return false;
        }
    }
    return true;
}

// The outputs of an accepted choice call against the core's, and the core
// against itself on another number of threads.
void checkChoiceOutputs(const ModuleInfo& m, const Verdict& v, const std::vector<Arg>& args, int nlhs,
                        const HostCall& result, const std::string& call)
{
    const int threads = int(std::min(regparamModel::scalarOption(v.options, "threads", 0.0), 256.0));
    const ChoiceOutputs expected = runChoice(m, v, args, threads, call);
    const ChoiceOutputs again = runChoice(m, v, args, 1 + threads % 4, call);
    if (!sameValues({again.mu}, {expected.mu}) || !sameInfo(again.info, expected.info) ||
        !sameValues(again.row, expected.row)) {
        finding("the choice differs between thread counts", call,
                std::to_string(threads) + " and " + std::to_string(1 + threads % 4) + " threads");
    }
    const mxArray* mu = result.outputs[0];
    if (mu == nullptr || !mxIsDouble(mu) || mxGetM(mu) != 1 || mxGetN(mu) != 1 ||
        !sameValues(hostValues(mu), {expected.mu})) {
        finding("mu differs from the core's", call, mu != nullptr && mxIsDouble(mu) ?
                difference(hostValues(mu), {expected.mu}, true) : "no mu");
    }
    if (nlhs > 1) {
        const std::string where = regparamModel::infoDifference(result.outputs[1], expected.info);
        if (!where.empty()) {
            finding("info differs from the core's", call, where);
        }
    }
    if (nlhs > 2) {
        const mxArray* row = result.outputs[2];
        if (row == nullptr || !mxIsDouble(row) || mxGetM(row) * historyColumns != expected.row.size() ||
            mxGetN(row) != std::size_t(historyColumns)) {
            finding("the steps' rows are missing or have a wrong size", call);
        }
        for (double e : hostValues(row)) {
            if (hostIsUnwritten(e)) {
                finding("an element of the step's row was not written", call);
            }
        }
        if (!sameValues(hostValues(row), expected.row)) {
            finding("the step's row differs from the core's", call, difference(hostValues(row), expected.row, true));
        }
    }
}

// The kind of call, for the seeds: the module, then the message of a
// refused call, or the rule, whether a step, the failure and a step's stop.
std::string family;

void noteFamily(const ModuleInfo& m, const Verdict& v, const HostCall& result)
{
    family = std::string(m.name) + ": ";
    if (result.failed) {
        family += "refused: " + result.message;
        return;
    }
    family += v.rule + (v.step ? " step" : "");
    if (result.outputs.size() > 1) {
        const mxArray* info = result.outputs[1];
        family += " failure=" + hostString(mxGetField(info, 0, "failure"));
        // (a step's info with options.grid is a choice's, without reason)
        if (v.step && mxGetField(info, 0, "reason") != nullptr) {
            family += " stop=" + hostString(mxGetField(info, 0, "reason"));
        }
    }
}

const HostModule& loaded(int index)
{
    static HostModule handles[moduleCount];
    HostModule& h = handles[index];
    if (h.entry == nullptr) {
        std::string message;
        h = hostLoadModule(std::string(BANDQR_MODULE_DIR) + "/" + modules[index].name +
                           BANDQR_MODULE_SUFFIX, &message);
        if (h.entry == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", modules[index].name, message.c_str());
            std::exit(2);
        }
    }
    return h;
}

void check(const ModuleInfo& m, const HostModule& module, int nlhs, const std::vector<Arg>& args)
{
    const Verdict v = m.kind == Kind::Choice ? judgeChoice(m, nlhs, args) : judge(m, nlhs, args);
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (v.read[k] && args[k].unbacked) {
            return;  // its data does not exist
        }
    }
    std::vector<std::vector<double>> before;
    std::vector<const mxArray*> inputs;
    for (const Arg& a : args) {
        inputs.push_back(a.array);
        before.push_back(isRealDouble(a) && !a.unbacked ? hostValues(a.array) : std::vector<double>());
    }
    const std::string call = describe(m, nlhs, args);

    HostCall result = hostCall(module, nlhs, inputs);
    if (m.kind == Kind::Choice) {
        noteFamily(m, v, result);
    }
    if (result.readMisclassed) {
        finding("took the data of an array that is not real double", call);
    }
    if (result.readUnbacked) {
        finding("took the data of an array without data", call);
    }
    if (result.unfreed != 0) {
        finding("left mxMalloc blocks unfreed", call, std::to_string(result.unfreed) + " blocks");
    }
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (!before[k].empty() && !sameBits(hostValues(args[k].array), before[k])) {
            finding("changed an input", call, "input " + std::to_string(k));
        }
    }
    if (result.failed) {
        if (v.message.empty()) {
            finding("rejected a valid call", call, result.message);
        }
        if (result.message != v.message) {
            finding("wrong message", call, "got \"" + result.message + "\", expected \"" + v.message + "\"");
        }
        if (result.created != 0 || result.blocks != 0) {
            finding("a rejected call created arrays or allocated memory", call);
        }
        return;
    }
    if (!v.message.empty()) {
        hostDestroyOutputs(result);
        finding("accepted an invalid call", call, "expected \"" + v.message + "\"");
    }
    if (result.created != v.outputs.size() || result.unclaimed != 0) {
        finding("created other arrays than its outputs", call);
    }
    if (m.kind == Kind::Choice) {
        checkChoiceOutputs(m, v, args, nlhs, result, call);
        hostDestroyOutputs(result);
        return;
    }
    const std::vector<std::vector<double>> expected = kernelOutputs(m, v, args, call);
    for (std::size_t o = 0; o < v.outputs.size(); ++o) {
        const mxArray* y = result.outputs[o];
        if (y == nullptr || std::ptrdiff_t(mxGetM(y)) != v.outputs[o].first ||
            std::ptrdiff_t(mxGetN(y)) != v.outputs[o].second) {
            finding("an output is missing or has a wrong size", call, "output " + std::to_string(o));
        }
        const std::vector<double> values = hostValues(y);
        for (double e : values) {
            if (hostIsUnwritten(e)) {
                finding("an output element was not written", call, "output " + std::to_string(o));
            }
        }
        if (!sameBits(values, expected[o])) {
            finding("an output differs from the kernel's", call,
                    "output " + std::to_string(o) + ": " + difference(values, expected[o]));
        }
    }
    hostDestroyOutputs(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    family.clear();
    if (fuzzBidiagonalise(data, size)) {
        return 0;
    }
    Bytes in(data, size);
    const int index = in.pickInt(0, moduleCount - 1);
    const ModuleInfo& m = modules[index];
    if (m.kind == Kind::Choice) {
        int nlhs = 0;
        std::vector<Arg> args;
        decodeChoiceCall(in, m, nlhs, args);
        check(m, loaded(index), nlhs, args);
        for (Arg& a : args) {
            hostDestroyArray(a.array);  // with a struct's values
        }
        return 0;
    }
    const bool sweep = m.kind == Kind::Sweep;

    // Mostly the counts the module takes (a sweep: five or six outputs),
    // otherwise 0 to 4, or to 7 for a sweep.
    const int most = sweep ? 7 : 4;
    const int nlhs = in.pickInt(0, 7) < 6 ? outputCount(m) + (sweep && in.flag() ? 1 : 0)
                                          : in.pickInt(0, most);
    const int nrhs = in.pickInt(0, 7) < 6 ? inputCount(m) : in.pickInt(0, most);
    const std::size_t n = in.pickInt(0, 15) == 0 ? in.pickSize(0, sweep ? 48 : 600)
                                                 : in.pickSize(0, 12);
    // A sweep's values of mu (more than 16 share out to several threads) and
    // solutions.
    std::size_t k = 0, s = 0;
    if (sweep) {
        k = in.pickInt(0, 7) == 0 ? in.pickSize(1, 64) : in.pickSize(1, 20);
        s = in.pickInt(0, 3) == 0 ? in.pickSize(0, 24) : in.pickSize(0, 4);
    }

    std::vector<Arg> args(static_cast<std::size_t>(nrhs));
    for (int a = 0; a < nrhs; ++a) {
        std::size_t rows = 1, columns = 1;
        bool vector = false;
        if (a < inputCount(m)) {
            targetSize(m, a, n, k, s, rows, columns, vector);
        }
        decodeSize(in, rows, columns, vector, args[std::size_t(a)]);
        decodeClass(in, args[std::size_t(a)]);
    }
    const Role sweepRoles[] = {Role::Data, Role::Data, Role::Data, Role::Mu, Role::Index, Role::Threads};
    for (int a = 0; a < nrhs; ++a) {
        const Role role = sweep && a < 6 ? sweepRoles[a] : Role::Data;
        makeArray(in, args[std::size_t(a)], role, std::ptrdiff_t(k));
    }
    check(m, loaded(index), nlhs, args);
    for (Arg& a : args) {
        hostDestroyArray(a.array);
    }
    return 0;
}

// The kind of the last call (the choice modules' only; empty for the
// others), for the replay driver's choice of seeds.
extern "C" const char* bandqrFuzzFamily()
{
    return family.c_str();
}
