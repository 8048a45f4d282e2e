// SPDX-License-Identifier: BSD-3-Clause
//
// Coverage-guided fuzzing of the eight modules through the embedded host.
//
// Each fuzz input is decoded into one call: a module, the numbers of outputs
// and inputs, and for every input a class, a size and its values.  The
// decoder leans towards the sizes a module accepts, so that many calls pass
// the checks and reach a kernel, and otherwise picks empty, tiny, wrong and
// huge sizes (arrays that report more than 2^31 rows and hold no data).
// Values are drawn from the special doubles (+-0, subnormals, +-Inf, NaN,
// +-DBL_MAX) as well as from the fuzz bytes.
//
// Every call is judged against a model of the checks written from the
// modules' contract, independently of the gateways:
//   - a rejected call raised exactly the message the model names and
//     created nothing;
//   - an accepted call created exactly its outputs, with the model's sizes,
//     wrote every element, gave bit for bit what its kernel gives on the same
//     data, and left its inputs unchanged;
//   - no call took the data of an array that is not a real double matrix, or
//     of one that holds no data.
// A call that the model accepts with a huge input is not made: it would need
// a huge output, and the unbacked input cannot be read.
//
// A finding aborts with a description of the call on stderr.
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
#include "subst.h"

namespace {

enum class Kind { Factor, Product, Subst };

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
};
const int moduleCount = int(sizeof modules / sizeof modules[0]);

int inputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Product ? 2 : 3;
}

int outputCount(const ModuleInfo& m)
{
    return m.kind == Kind::Factor ? 3 : 1;
}

// What the decoder made of one input.
struct Arg {
    HostClass cls = HostClass::Double;
    bool complex = false;
    bool sparse = false;
    bool unbacked = false;
    std::size_t m = 0;
    std::size_t n = 0;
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
    std::vector<bool> read;  // inputs whose data the call takes
};

std::string classMessage(const char* name)
{
    return std::string(name) + " must be a real double matrix.";
}

std::string countMessage(const ModuleInfo& m, bool inputs)
{
    const char* words[] = {"zero", "one", "two", "three"};
    const int count = inputs ? inputCount(m) : outputCount(m);
    return std::string(m.name) + " requires " + words[count] +
           (inputs ? " input argument" : " output argument") + (count == 1 ? "." : "s.");
}

// gamma, then delta of n - 1 + extraRow entries, examined only when it
// should hold an entry; returns false with the message set on a failure.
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
    v.read = {true, deltaLength >= 1, true};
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
    return true;
}

Verdict judge(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    Verdict v;
    if (int(args.size()) != inputCount(m)) {
        v.message = countMessage(m, true);
        return v;
    }
    if (nlhs != outputCount(m)) {
        v.message = countMessage(m, false);
        return v;
    }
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
    }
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
    0x1.fffffffffffffp-1023,  // the largest subnormal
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

// The input sizes that module m takes for problem size n.
void targetSize(const ModuleInfo& m, int index, std::size_t n, std::size_t& rows,
                std::size_t& columns, bool& vector)
{
    const std::size_t extraRow = m.lower ? 1 : 0;
    vector = false;
    columns = 1;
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

void makeArray(Bytes& in, Arg& a)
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
    std::vector<double> values(count);
    // A constant fill for most of the array keeps long inputs cheap; the
    // decoded values come first.
    const std::size_t decoded = in.pickSize(0, count);
    const double fill = decodeValue(in);
    for (std::size_t k = 0; k < count; ++k) {
        values[k] = k < decoded ? decodeValue(in) : fill;
    }
    a.array = hostCreateMatrix(a.m, a.n, values);
}

// Reporting.

std::string describe(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args)
{
    std::string text = std::string(m.name) + " nlhs=" + std::to_string(nlhs) + " inputs:";
    for (const Arg& a : args) {
        text += " " + std::to_string(a.m) + "x" + std::to_string(a.n) + "/class" +
                std::to_string(int(a.cls)) + (a.complex ? "/complex" : "") +
                (a.sparse ? "/sparse" : "") + (a.unbacked ? "/unbacked" : "");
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

// What the module's kernel gives on the inputs' data.
std::vector<std::vector<double>> kernelOutputs(const ModuleInfo& m, const Verdict& v,
                                               const std::vector<Arg>& args)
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
    if (v.message.empty()) {
        for (std::size_t k = 0; k < args.size(); ++k) {
            if (v.read[k] && args[k].unbacked) {
                return;  // would need a huge output
            }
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
        if (result.created != 0) {
            finding("a rejected call created arrays", call);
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
    const std::vector<std::vector<double>> expected = kernelOutputs(m, v, args);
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
            finding("an output differs from the kernel's", call, "output " + std::to_string(o));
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

    // Mostly the counts the module takes, otherwise 0 to 4.
    const int nlhs = in.pickInt(0, 7) < 6 ? outputCount(m)
                                                             : in.pickInt(0, 4);
    const int nrhs = in.pickInt(0, 7) < 6 ? inputCount(m)
                                                             : in.pickInt(0, 4);
    const std::size_t n = in.pickInt(0, 15) == 0
                              ? in.pickSize(0, 600)
                              : in.pickSize(0, 12);

    std::vector<Arg> args(static_cast<std::size_t>(nrhs));
    for (int k = 0; k < nrhs; ++k) {
        std::size_t rows = 1, columns = 1;
        bool vector = false;
        if (k < inputCount(m)) {
            targetSize(m, k, n, rows, columns, vector);
        }
        decodeSize(in, rows, columns, vector, args[std::size_t(k)]);
        decodeClass(in, args[std::size_t(k)]);
    }
    for (Arg& a : args) {
        makeArray(in, a);
    }
    check(m, loaded(index), nlhs, args);
    for (Arg& a : args) {
        hostDestroyArray(a.array);
    }
    return 0;
}
