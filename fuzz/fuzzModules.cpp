// SPDX-License-Identifier: BSD-3-Clause
//
// Coverage-guided fuzzing of the thirteen modules through the embedded host.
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
// The choice modules' calls (choiceDecode.cpp) also take text (the
// rule, option words) and a struct of options, decoded for their roles.
// An input that starts with bidiagonaliseTag is a run of the Golub-Kahan
// driver's module (fuzzBidiagonalise.cpp), one that starts with
// hybridReportTag a call of bandqrHybridReport (fuzzHybridReport.cpp).  Otherwise the first byte picks
// the module among the thirteen in the order of the list; the corpus's
// inputs written for the first ten keep their meaning.
// The option table's module (bandqrOptions) takes no input and returns the
// table: a call is judged by its counts and the struct's size.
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
#include "fuzzBidiagonalise.h"
#include "fuzzHybridReport.h"
#include "fuzzing.h"
#include "optionTable.h"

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

using namespace fuzz;

namespace {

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
    return loadedModule(modules[index].name);
}

// The option table's module: no inputs, one output, the table as a 1-by-N
// struct array that the call leaves nothing else beside.
void checkTable(const ModuleInfo& m, const HostModule& module, int nlhs, const std::vector<Arg>& args)
{
    std::vector<const mxArray*> inputs;
    for (const Arg& a : args) {
        inputs.push_back(a.array);
    }
    const std::string call = describe(m, nlhs, args);
    const std::string expected = !args.empty() ? "bandqrOptions requires zero input arguments."
                                 : nlhs != 1   ? "bandqrOptions requires one output argument."
                                               : "";
    HostCall result = hostCall(module, nlhs, inputs);
    if (result.readMisclassed || result.readUnbacked) {
        finding("took the data of an input it does not take", call);
    }
    if (result.unfreed != 0) {
        finding("left mxMalloc blocks unfreed", call, std::to_string(result.unfreed) + " blocks");
    }
    if (result.failed) {
        if (result.message != expected) {
            finding("wrong message", call, "got \"" + result.message + "\", expected \"" + expected + "\"");
        }
        if (result.created != 0 || result.blocks != 0) {
            finding("a rejected call created arrays or allocated memory", call);
        }
        return;
    }
    if (!expected.empty()) {
        hostDestroyOutputs(result);
        finding("accepted an invalid call", call, "expected \"" + expected + "\"");
    }
    const mxArray* t = result.outputs.empty() ? nullptr : result.outputs[0];
    if (t == nullptr || !mxIsStruct(t) || mxGetM(t) != 1 || mxGetN(t) != bandqr::optionCount() ||
        result.unclaimed != 0) {
        finding("the table is missing, has a wrong size or leaves arrays beside it", call);
    }
    hostDestroyOutputs(result);
}

void check(const ModuleInfo& m, const HostModule& module, int nlhs, const std::vector<Arg>& args)
{
    if (m.kind == Kind::Table) {
        checkTable(m, module, nlhs, args);
        return;
    }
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
    if (fuzzBidiagonalise(data, size) || fuzzHybridReport(data, size)) {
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
    const std::size_t n = in.pickInt(0, 15) == 0 ? in.pickSize(0, sweep ? 48 : 600) : in.pickSize(0, 12);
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
