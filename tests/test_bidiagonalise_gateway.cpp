// SPDX-License-Identifier: BSD-3-Clause
//
// lowerBandBidiagonalise through the embedded host: its checks in order,
// each refusal creating nothing, and a whole run that gives the driver's
// bits and leaves its inputs as they were.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bidiagonalise.h"
#include "testing.h"

namespace {

using Vec = std::vector<double>;
// Serves both as the module that call() loads and as the first field of each row in errorCases.
const char* const name = "lowerBandBidiagonalise";

// A state of a run on a 6-by-5 A, k = 4, 'full': "state" waits for A'*u(1)
// (y 5-by-1, V read from 0 columns), "state:v" for A*v(1) (y 6-by-1, U read
// from 1 column); "stateLength-1" is one entry short.
Vec stateOf(const std::string& which)
{
    // Sized for k = 4, the same k that bidiagonaliseStart gets below; the two must agree.
    Vec state(bandqr::bidiagonaliseStateLength(4));
    // Six entries because m = 6. x goes in as b and comes back as u(1), so the same buffer can
    // then be passed as U with a single column.
    Vec x{1, 2, 3, 4, 5, 6};
    bandqr::bidiagonaliseStart(state.data(), 6, 5, 4, INFINITY, false, true, x.data());
    if (which == "state:v") {
        Vec y{1, 0, 2, 0, 1};
        bandqr::bidiagonaliseAdvance(state.data(), x.data(), nullptr, y.data());
    }
    // The contents stay those of a started run, so the length is the only thing wrong with this
    // state.
    if (which == "stateLength-1") {
        state.pop_back();
    }
    return state;
}

// Builds one argument of an error case. expectRefused calls it for the texts in the table, adding
// the "state" family to what makeInput understands.
const mxArray* make(Inputs& inputs, const std::string& text)
{
    // With a start position of 0, rfind can match only at the front, so this is a prefix test.
    // "state", "state:v" and "stateLength-1" all pass it.
    if (text.rfind("state", 0) == 0) {
        return inputs.column(stateOf(text));
    }
    return makeInput(inputs, text);
}

// Each row gives the module, the number of outputs requested, the inputs and the expected message.
// The input count selects the operation: five start a run, four advance it, one finishes it. The
// arguments ahead of the faulty one are acceptable, so the refusal comes from the intended check;
// a new row must keep to that.
const ErrorCase errorCases[] = {
    {name, 3, {"1x1", "1x1"}, "lowerBandBidiagonalise requires one, four or five input arguments."},
    {name,
     2,
     {"6x1", "1x1", "1x1", "[0 0]", "1x1"},
     "lowerBandBidiagonalise requires three output arguments."},
    // Start: b, n, k, reorth, keepU.
    {name, 3, {"1x6", "1x1", "1x1", "[0 0]", "1x1"}, "b must be an m-by-1 matrix, m >= 1."},
    {name, 3, {"0x1", "1x1", "1x1", "[0 0]", "1x1"}, "b must be an m-by-1 matrix, m >= 1."},
    {name, 3, {"int8:6x1", "1x1", "1x1", "[0 0]", "1x1"}, "b must be a real double matrix."},
    {name, 3, {"[1 nan]'", "1x1", "1x1", "[0 0]", "1x1"}, "b must hold finite values."},
    {name, 3, {"6x1", "[0]", "1x1", "[0 0]", "1x1"}, "n must be a positive integer."},
    {name, 3, {"6x1", "[2.5]", "1x1", "[0 0]", "1x1"}, "n must be a positive integer."},
    {name, 3, {"6x1", "1x2", "1x1", "[0 0]", "1x1"}, "n must be a positive integer."},
    {name, 3, {"6x1", "1x1", "[0]", "[0 0]", "1x1"}, "k must be a positive integer or Inf."},
    {name, 3, {"6x1", "1x1", "[-inf]", "[0 0]", "1x1"}, "k must be a positive integer or Inf."},
    {name, 3, {"6x1", "1x1", "[nan]", "[0 0]", "1x1"}, "k must be a positive integer or Inf."},
    {name,
     3,
     {"6x1", "1x1", "1x1", "[0 2]", "1x1"},
     "reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1."},
    {name,
     3,
     {"6x1", "1x1", "1x1", "[-1 0]", "1x1"},
     "reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1."},
    {name,
     3,
     {"6x1", "1x1", "1x1", "[0 0]'", "1x1"},
     "reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1."},
    {name, 3, {"6x1", "1x1", "1x1", "[0 0]", "[2]"}, "keepU must be 0 or 1."},
    {name, 3, {"6x1", "1x1", "1x1", "[0 0]", "logical:1x1"}, "keepU must be 0 or 1."},
    // Advance: state, U, V, y.
    {name,
     3,
     {"stateLength-1", "6x1", "5x0", "5x1"},
     "state must be a state that lowerBandBidiagonalise returned."},
    {name,
     3,
     {"[1 2 3]'", "6x1", "5x0", "5x1"},
     "state must be a state that lowerBandBidiagonalise returned."},
    {name, 3, {"1x1"}, "state must be a state that lowerBandBidiagonalise returned."},
    {name,
     3,
     {"state:v", "5x1", "5x0", "6x1"},
     "U must be a real double matrix of m rows holding u(1), ..., u(j)."},
    {name,
     3,
     {"state:v", "6x0", "5x0", "6x1"},
     "U must be a real double matrix of m rows holding u(1), ..., u(j)."},
    {name,
     3,
     {"state", "6x1", "4x0", "5x1"},
     "V must be a real double matrix of n rows holding v(1), ..., v(j-1)."},
    {name, 3, {"state", "6x1", "5x0", "6x1"}, "y must be A'*u, an n-by-1 matrix."},
    {name, 3, {"state:v", "6x1", "5x1", "5x1"}, "y must be A*v, an m-by-1 matrix."},
    {name, 3, {"state", "6x1", "5x0", "single:5x1"}, "y must be a real double matrix."},
    {name, 3, {"state", "6x1", "5x0", "[1 2 inf 4 5]'"}, "y must hold finite values."},
};

TEST(BidiagonaliseGateway, ErrorsInOrderAndCreateNothing)
{
    for (const ErrorCase& k : errorCases) {
        expectRefused(k, make);
    }
}

// One call through the host: its three outputs, the inputs unchanged.
std::vector<Vec> call(const std::vector<const mxArray*>& args, mxArray** info = nullptr)
{
    // Values are copied out before the call, since comparing the arrays with themselves afterwards
    // would show nothing.
    std::vector<Vec> before;
    for (const mxArray* a : args) {
        before.push_back(hostValues(a));
    }
    HostCall c = hostCall(module(name), 3, args);
    EXPECT_FALSE(c.failed) << c.message;
    // Exactly the three outputs: a temporary array made through the host would raise this count.
    EXPECT_EQ(c.created, 3u);
    EXPECT_FALSE(c.readMisclassed);
    for (std::size_t a = 0; a < args.size(); ++a) {
        EXPECT_TRUE(sameDoubles(hostValues(args[a]), before[a])) << "input " << a;
    }
    std::vector<Vec> out;
    for (std::size_t o = 0; o < 2; ++o) {
        out.push_back(hostValues(c.outputs[o]));
    }
    // With info given, the third output passes to the caller, who must destroy it. Clearing the
    // slot keeps hostDestroyOutputs from destroying it here. The finishing call needs this because
    // its third output is a struct read by field, not a number.
    if (info != nullptr) {
        *info = c.outputs[2];
        c.outputs[2] = nullptr;
    } else {
        out.push_back(hostValues(c.outputs[2]));
    }
    hostDestroyOutputs(c);
    return out;
}

TEST(BidiagonaliseGateway, ARunGivesTheDriversBitsAndKeepsItsInputs)
{
    // A 7-by-5 A of ones on and above a shifted diagonal, 'partial', k = 4.
    const std::size_t m = 7, n = 5, k = 4;
    // Stored by columns, entry (i, j) at j*m + i with value 1/(i + j + 1) for i <= j + 1. Column 0
    // is 1, 1/2 and then zeros; row 6 is zero throughout.
    Vec A(m * n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i <= j + 1 && i < m; ++i) {
            A[j * m + i] = 1.0 / double(i + j + 1);
        }
    }
    const Vec b{1, -1, 2, 0.5, 3, -2, 1};
    // Both runs below use this one function, so their products round identically; without that,
    // comparing bits would mean nothing.
    auto product = [&](bool transposed, const Vec& x) {
        Vec y(transposed ? n : m, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i < m; ++i) {
                if (transposed) {
                    y[j] = y[j] + A[j * m + i] * x[i];
                } else {
                    y[i] = y[i] + A[j * m + i] * x[j];
                }
            }
        }
        return y;
    };
    // The driver directly.
    Vec state(bandqr::bidiagonaliseStateLength(k)), U((k + 1) * m, 0.0), V(k * n, 0.0), x = b;
    // x enters as b and returns as u(1), while the result says which product is wanted next.
    int ask = bandqr::bidiagonaliseStart(state.data(), m, n, double(k), 0, true, true, x.data());
    std::copy(x.begin(), x.end(), U.begin());
    std::size_t j = 0;
    while (ask != bandqr::bidiagonaliseDone) {
        // bidiagonaliseAdvance replaces ask, but the kind of product just made still decides
        // whether x belongs in V or U.
        const int asked = ask;
        // j rises only on a product with A', so v(j) goes to column j-1 of V and the following
        // u(j+1) to column j of U. For j = 1 these are offsets 0 in V and 7 in U; for j = 4, 15
        // and 28, which fills both.
        j += asked == bandqr::bidiagonaliseTimesT ? 1 : 0;
        x = product(asked == bandqr::bidiagonaliseTimesT, x);
        ask = bandqr::bidiagonaliseAdvance(state.data(), U.data(), V.data(), x.data());
        std::copy(x.begin(), x.end(),
                  (asked == bandqr::bidiagonaliseTimesT ? V.begin() + std::ptrdiff_t((j - 1) * n)
                                                        : U.begin() + std::ptrdiff_t(j * m)));
    }
    // Through the module, the host holding U and V as the toolbox does.
    Inputs inputs;
    // The five-input form, with the same settings as the direct start: n = 5, k = 4, reorth = [0
    // 1] for 0 and true, keepU = 1.
    std::vector<Vec> out = call({inputs.column(b), inputs.add(newInput("[5]")), inputs.add(newInput("[4]")),
                                 inputs.add(newInput("[0 1]")), inputs.add(newInput("[1]"))});
    Vec hostState = out[0], hostU = out[1], hostV;
    double hostAsk = out[2][0];
    Vec current = out[1];
    j = 0;
    while (hostAsk != 0) {
        const bool transposed = hostAsk == bandqr::bidiagonaliseTimesT;
        j += transposed ? 1 : 0;
        Inputs step;
        // The column counts follow from how much has been gathered: U is 7-by-1 and V 5-by-0 on
        // the first pass, then V is 5-by-1 on the second.
        std::vector<const mxArray*> args{step.column(hostState),
                                         step.add(hostCreateMatrix(m, hostU.size() / m, hostU)),
                                         step.add(hostCreateMatrix(n, hostV.size() / n, hostV)),
                                         step.column(product(transposed, current))};
        out = call(args);
        hostState = out[0];
        current = out[1];
        hostAsk = out[2][0];
        // The answer to a product with A' is the next v, and to one with A the next u, so
        // appending keeps the columns in order.
        Vec& basis = transposed ? hostV : hostU;
        basis.insert(basis.end(), current.begin(), current.end());
    }
    EXPECT_TRUE(sameDoubles(hostState, state));
    // U was allocated for k + 1 = 5 columns, so equality also requires the host run to have
    // gathered 35 values.
    EXPECT_TRUE(sameDoubles(hostU, U));
    EXPECT_TRUE(sameDoubles(hostV, V));
    mxArray* info = nullptr;
    Inputs last;
    // The state alone finishes the run; passing info keeps the struct alive after call() returns.
    out = call({last.column(hostState)}, &info);
    EXPECT_TRUE(sameDoubles(
        out[0], Vec(bandqr::bidiagonaliseAlpha(state.data()), bandqr::bidiagonaliseAlpha(state.data()) + k)));
    char stop[8] = {0};
    // The field still belongs to info, so it is read before info is destroyed and never freed by
    // itself.
    mxGetString(mxGetField(info, 0, "stop"), stop, sizeof stop);
    EXPECT_STREQ(stop, "k");
    EXPECT_EQ(hostValues(mxGetField(info, 0, "steps")), Vec{4});
    hostDestroyArray(info);
}

}  // namespace
