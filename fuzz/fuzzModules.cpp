// SPDX-License-Identifier: BSD-3-Clause
//
// Coverage-guided fuzzing of the ten modules through the embedded host.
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
// value checks that follow read it.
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

#include "factor.h"
#include "host.h"
#include "products.h"
#include "solveMany.h"
#include "solveManyReference.h"
#include "subst.h"

namespace {

enum class Kind { Factor, Product, Subst, Sweep };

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
};
const int moduleCount = int(sizeof modules / sizeof modules[0]);

int inputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Sweep ? 6 : m.kind == Kind::Product ? 2 : 3;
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
    mxArray* array = nullptr;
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

// A sweep, after the counts.  The value checks of mu, solutions and threads
// read their data once their size and class checks have passed, whether or
// not a later check fails; an input read without data ends the judgement
// (the call is not made).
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
    if (std::ptrdiff_t(b.m) != v.n + extraRow || b.n != 1) {
        v.message = m.lower ? "b must be an (n+1)-by-1 matrix." : "b must be an n-by-1 matrix.";
        return v;
    }
    if (!isRealDouble(b)) {
        v.message = classMessage("b");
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

    v.read[0] = true;
    v.read[1] = deltaRead;
    v.read[2] = true;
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
        if (std::ptrdiff_t(args[2].m) != v.n || args[2].n != 1) {
            v.message = "b must be an n-by-1 matrix.";
            return v;
        }
        if (!isRealDouble(args[2])) {
            v.message = classMessage("b");
            return v;
        }
        v.outputs = {{v.n, 1}};
        return v;
    }
    case Kind::Sweep:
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

// Sizes and classes, and the values of short inputs (%a: exact).
std::string describe(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    std::string text = std::string(m.name) + " nlhs=" + std::to_string(nlhs) + " inputs:";
    for (const Arg& a : args) {
        text += " " + std::to_string(a.m) + "x" + std::to_string(a.n) + "/class" +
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
        break;
    }
    return out;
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
    const Verdict v = judge(m, nlhs, args);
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
    Bytes in(data, size);
    const int index = in.pickInt(0, moduleCount - 1);
    const ModuleInfo& m = modules[index];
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
