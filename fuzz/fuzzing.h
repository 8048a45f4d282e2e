// SPDX-License-Identifier: BSD-3-Clause
//
// What the parts of the fuzz target share (fuzzModules.cpp says what the
// target does and how a call is judged): the modules, one decoded call's
// arguments, the model's verdict on it, the reader of the fuzz bytes, and
// the functions one part calls in another.
//
//   fuzzModules.cpp     the entry point: one call decoded, made and judged
//   call.cpp            the module list, the argument rules, the findings
//   decode.cpp          fuzz bytes to a call of the factor, product,
//                       substitution and sweep modules
//   kernelModules.cpp   those modules' model and their kernels' outputs
//   choiceModel.cpp     the choice modules' model
//   choiceDecode.cpp    fuzz bytes to a choice module's call
//   choiceOutputs.cpp   the core's outputs for a choice module's call
#ifndef BANDQR_FUZZ_FUZZING_H
#define BANDQR_FUZZ_FUZZING_H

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
#include "host.h"

namespace fuzz {

enum class Kind { Factor, Product, Subst, Sweep, Choice, Table };

struct ModuleInfo {
    const char* name;
    Kind kind;
    bool lower;
    bool transposed;  // products only
};

// The thirteen modules, in the order of the first byte's choice (call.cpp).
extern const ModuleInfo modules[];
constexpr int moduleCount = 13;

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
    mxArray* array = nullptr;  // a field's is owned by its struct
};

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
    int pickInt(int lo, int hi) { return lo + int(pick(0, std::uint64_t(hi - lo))); }
    std::size_t pickSize(std::size_t lo, std::size_t hi) { return std::size_t(pick(lo, hi)); }
    bool flag() { return pick(0, 1) == 1; }
    template <class T, std::size_t N> T pickFrom(const T (&values)[N]) { return values[pick(0, N - 1)]; }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

// What an input's values are checked for.
enum class Role { Data, Mu, Index, Threads };

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double notANumber = nan;

using regparamModel::OptionKind;
using regparamModel::OptionRule;

// call.cpp
// The inputs a module takes, the fewest outputs, and whether nlhs is one.
int inputCount(const ModuleInfo& m);
// The built module of that name (BANDQR_MODULE_DIR), loaded at its first
// call and kept; a module that does not load ends the run (exit 2).
const HostModule& loadedModule(const std::string& name);
int outputCount(const ModuleInfo& m);
bool outputCountOk(const ModuleInfo& m, int nlhs);
// The class rule and the vector argument rule (-1: not a vector).
bool isRealDouble(const Arg& a);
std::ptrdiff_t vectorLength(const Arg& a);
// A finding: what went wrong, the call described, a detail; aborts.
[[noreturn]] void finding(const char* what, const std::string& call, const std::string& detail = "");
// Outputs compared bit for bit (sameValues: any NaN matching any NaN), and
// the first difference in words.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b);
bool sameValues(const std::vector<double>& a, const std::vector<double>& b);
std::string difference(const std::vector<double>& got, const std::vector<double>& expected,
                       bool anyNaN = false);

// decode.cpp
// A value from the special doubles or the bytes; an input's size near
// m0-by-n0 and its class; the sizes module m takes; the array made.
double decodeValue(Bytes& in);
void decodeSize(Bytes& in, std::size_t m0, std::size_t n0, bool vector, Arg& a);
void decodeClass(Bytes& in, Arg& a);
void targetSize(const ModuleInfo& m, int index, std::size_t n, std::size_t k, std::size_t s,
                std::size_t& rows, std::size_t& columns, bool& vector);
void makeArray(Bytes& in, Arg& a, Role role, std::ptrdiff_t k);
// The call as a finding prints it.
std::string describe(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args);

// kernelModules.cpp
// The checks of gamma and delta, and of b as a column: false with the
// verdict's message set on a failure.
bool bidiagonalOk(const std::vector<Arg>& args, std::ptrdiff_t extraRow, Verdict& v);
bool columnBOk(const Arg& b, std::ptrdiff_t n, std::ptrdiff_t extraRow, Verdict& v);
// The model's verdict on a call of the factor, product, substitution and
// sweep modules, and what their kernels give on its data.
Verdict judge(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args);
std::vector<std::vector<double>> kernelOutputs(const ModuleInfo& m, const Verdict& v,
                                               const std::vector<Arg>& args, const std::string& call);

// choiceModel.cpp
// Whether an input's values are all finite; whether a struct has a field.
bool allFinite(const Arg& a);
bool hasField(const Arg& options, const char* name);
// The model's verdict on a choice module's call.
Verdict judgeChoice(const ModuleInfo& m, int nlhs, const std::vector<Arg>& args);

// choiceDecode.cpp
// A choice module's call from the bytes: its counts and its inputs.
void decodeChoiceCall(Bytes& in, const ModuleInfo& m, int& nlhs, std::vector<Arg>& args);

// choiceOutputs.cpp
// An accepted choice call's outputs against the core's.
void checkChoiceOutputs(const ModuleInfo& m, const Verdict& v, const std::vector<Arg>& args, int nlhs,
                        const HostCall& result, const std::string& call);

}  // namespace fuzz

#endif
