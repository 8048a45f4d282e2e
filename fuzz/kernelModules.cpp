// SPDX-License-Identifier: BSD-3-Clause
//
// The factor, product, substitution and sweep modules: the model of their
// checks, and what their kernels give on a call's data.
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

#include "factor.h"
#include "products.h"
#include "solveMany.h"
#include "solveManyReference.h"
#include "subst.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace fuzz {

namespace {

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

}  // namespace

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

namespace {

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
    case Kind::Table:  // checkTable
        break;
    }
    return v;
}

}  // namespace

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

namespace {

// A sweep kernel on the call's data (in: the inputs' values) for that
// request of threads: Y, rho, eta, trace, dEta2, and m - t when asked for.
std::vector<std::vector<double>> runSweep(const ModuleInfo& m, const Verdict& v,
                                          const std::vector<std::vector<double>>& in, int requested,
                                          bool residualTrace, const std::string& call)
{
    const std::ptrdiff_t solutions = std::ptrdiff_t(v.which.size());
    std::vector<std::vector<double>> out(residualTrace ? 6 : 5, std::vector<double>(std::size_t(v.k)));
    out[0].assign(std::size_t(v.n * solutions), 0.0);
    const int threads = solveManyThreads(v.n, v.k, requested);
    std::vector<double> work(solveManyWorkSize(v.n, v.k, threads));
    const SweepOutputs o{
        out[1].data(), out[2].data(), out[3].data(), out[4].data(), residualTrace ? out[5].data() : nullptr,
        out[0].data()};
    const int status = (m.lower ? solveManyLower : solveManyUpper)(
        v.n, in[0].data(), v.read[1] ? in[1].data() : nullptr, in[2].data(), v.k, in[3].data(), solutions,
        v.which.data(), o, threads, work.data());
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
                    "output " + std::to_string(o) + ", threads asked " + std::to_string(other) + " and " +
                        std::to_string(requested) + ": " + difference(again[o], expected[o], true));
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
            finding("a column of Y differs from the three-kernel chain", call,
                    text + difference(column, y, true));
        }
    }
}

}  // namespace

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
    case Kind::Choice:  // checkChoiceOutputs
    case Kind::Table:   // checkTable
        break;
    }
    return out;
}

}  // namespace fuzz
