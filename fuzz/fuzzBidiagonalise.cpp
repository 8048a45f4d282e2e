// SPDX-License-Identifier: BSD-3-Clause
//
// Fuzzing of lowerBandBidiagonalise through the embedded host: a run of
// calls decoded from the fuzz bytes, a start and then answers, each judged
// against a model of the module's checks written from its help, and each
// accepted call's outputs against the driver called directly on the same
// data, bit for bit.  Inputs are sometimes spoiled (a wrong size, a class, a
// value out of range, an entry of the state changed), so that every check is
// reached from both sides; every call must leave its inputs unchanged, and a
// refused one must create nothing.
//
// An input whose first two bytes are bidiagonaliseTag is one of these runs;
// the other inputs keep their meaning for the other modules.
#include "fuzzBidiagonalise.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bidiagonalise.h"
#include "fuzzing.h"
#include "host.h"

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Turns the fuzz bytes into choices. Once they run out every byte reads as 0, so an input of any
// length decodes to a complete run, and the same bytes give the same run.
struct Reader {
    const std::uint8_t* data;
    std::size_t left;
    unsigned byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    // Uses a single byte, so the result is below 256 however large count is; count must not be 0.
    unsigned pick(unsigned count) { return byte() % count; }
    double value()
    {
        static const double specials[] = {0.0, -0.0, 1e-310, -1e300, 1e300, 0x1p-1000, inf, notANumber};
        const unsigned p = pick(24);
        // One pick in three is a special double; the others are multiples of 1/16 from -8 to
        // 7.9375.
        return p < 8 ? specials[p] : double(int(byte()) - 128) / 16.0;
    }
};

// Does not return, so code after a check may rely on the condition it checked.
[[noreturn]] void finding(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "FINDING: lowerBandBidiagonalise: %s\n  %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

const HostModule& driverModule()
{
    return fuzz::loadedModule("lowerBandBidiagonalise");
}

// Compares bytes rather than values: a NaN equals one with the same bits, and -0 differs from 0.
// Empty vectors are settled first, as their data pointers may be null.
bool sameBits(const Vec& a, const Vec& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// One call: the message the model expects ("" for an accepted call) and, for
// an accepted one, the outputs it expects (nullptr where an output is not
// compared: the results form's info, compared field by field elsewhere).
HostCall judgedCall(const std::vector<const mxArray*>& args, const std::string& expected,
                    const std::vector<const Vec*>& outputs, const char* what)
{
    // Taken before the call to show any change to an input. Only real full double arrays are
    // recorded; others leave an empty entry, which the check after the call skips.
    std::vector<Vec> before;
    for (const mxArray* a : args) {
        before.push_back(mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) ? hostValues(a) : Vec());
    }
    HostCall c = hostCall(driverModule(), 3, args);
    for (std::size_t a = 0; a < args.size(); ++a) {
        if (!before[a].empty() && !sameBits(hostValues(args[a]), before[a])) {
            finding("changed an input", what);
        }
    }
    if (c.readMisclassed || c.readUnbacked || c.unfreed != 0) {
        finding("read an array it must not, or left blocks unfreed", what);
    }
    // Fails on an unexpected refusal, an unexpected acceptance and a refusal with another message
    // alike.
    if (c.failed != !expected.empty() || (c.failed && c.message != expected)) {
        finding("wrong verdict",
                std::string(what) + ": got \"" + c.message + "\", expected \"" + expected + "\"");
    }
    if (c.failed) {
        if (c.created != 0 || c.blocks != 0) {
            finding("a refused call created arrays", what);
        }
        return c;
    }
    // Reached only by accepted calls, so the outputs passed along with an expected refusal are
    // never looked at.
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        if (outputs[o] != nullptr && !sameBits(hostValues(c.outputs[o]), *outputs[o])) {
            finding("an output differs from the driver's",
                    std::string(what) + ", output " + std::to_string(o));
        }
    }
    return c;
}

// NaN fails the first comparison, and infinity, which equals its own floor, fails the upper bound.
bool isCount(double v)
{
    return v >= 0 && v == std::floor(v) && v <= 0x1p52;
}

}  // namespace

// Returns false only when the tag is absent, which leaves the input to the other modules.
// Otherwise it plays one run, from the start through the answers to the results form, and returns
// true, also after a refused start.
bool fuzzBidiagonalise(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || data[0] != bidiagonaliseTag[0] || data[1] != bidiagonaliseTag[1]) {
        return false;
    }
    Reader in{data + 2, size - 2};
    // The start: b (m-by-1), n, k, reorth, keepU, each sometimes spoiled.
    const std::size_t m = 1 + in.pick(10), n = 1 + in.pick(10);
    Vec b(m);
    for (double& e : b) {
        e = in.pick(8) == 0 ? in.value() : double(int(in.byte()) - 128) / 32.0;
    }
    const double ks[] = {1, 2, 3, 5, 8, 12, inf, 0, 2.5, -inf, notANumber};
    // The inner pick opens the whole table one time in four; otherwise only the first seven
    // entries, all valid, can be drawn. This keeps most starts acceptable, so that the answers are
    // reached.
    const double k = ks[in.pick(in.pick(4) == 0 ? 11 : 7)];
    const double fulls[] = {0, inf, 1, 2, 3, -1, 0.5};
    // Same scheme as for k: the first five entries are valid, and -1 and 0.5 are not.
    const double full = fulls[in.pick(in.pick(4) == 0 ? 7 : 5)];
    const double partial = in.pick(8) == 0 ? 2 : double(in.pick(2));
    // Unless spoiled, keepU is 1 whenever full is positive or partial is 1; the bytes choose
    // between 0 and 1 only in the remaining cases.
    const double keepU = in.pick(8) == 0 ? 0.5 : (full > 0 || partial == 1 ? 1 : double(in.pick(2)));
    mxArray* start[] = {hostCreateMatrix(m, 1, b), hostCreateMatrix(1, 1, Vec{double(n)}),
                        hostCreateMatrix(1, 1, Vec{k}), hostCreateMatrix(1, 2, Vec{full, partial}),
                        hostCreateMatrix(1, 1, Vec{keepU})};
    std::string expected;
    bool finite = true;
    for (double e : b) {
        finite = finite && std::isfinite(e);
    }
    // Several inputs may be spoiled at once and only one message is expected, so the order of
    // these tests is part of the model: a NaN in b together with k = 0 must give the message on b.
    if (!finite) {
        expected = "b must hold finite values.";
    } else if (!(std::isinf(k) ? k > 0 : isCount(k) && k >= 1)) {
        expected = "k must be a positive integer or Inf.";
    } else if (!(isCount(full) || full == inf) || (partial != 0 && partial != 1)) {
        expected = "reorth must be [fullSteps partial]: a count of steps or Inf, and 0 or 1.";
    } else if (keepU != 0 && keepU != 1) {
        expected = "keepU must be 0 or 1.";
    }
    Vec state, x = b;
    int ask = bandqr::bidiagonaliseDone;
    if (expected.empty()) {
        // The length depends on k, so it is worked out only after k has passed its check. The
        // driver then fills state and overwrites x, the copy of b, in place; both become expected
        // outputs.
        state.assign(bandqr::bidiagonaliseStateLength(bandqr::bidiagonaliseSteps(m, n, k)), 0.0);
        ask = bandqr::bidiagonaliseStart(state.data(), m, n, k, full, partial != 0, keepU != 0, x.data());
    }
    const Vec askValue{double(ask)};
    HostCall c = judgedCall({start[0], start[1], start[2], start[3], start[4]}, expected,
                            {&state, &x, &askValue}, "start");
    // The inputs are destroyed only now because judgedCall reads them again after the call.
    for (mxArray* a : start) {
        hostDestroyArray(a);
    }
    hostDestroyOutputs(c);
    if (!expected.empty()) {
        return true;
    }
    // The answers, with the bases as a host keeps them.
    const bool keep = keepU != 0;
    // U and V are flat column-major arrays whose column counts follow from their sizes. U begins
    // with the one vector the start returned, V with none.
    Vec U = x, V;
    std::size_t j = 0;
    // Refused answers count towards the limit as well, so the loop ends even if the state never
    // moves on.
    for (int call = 0; call < 24 && ask != bandqr::bidiagonaliseDone; ++call) {
        const bool transposed = ask == bandqr::bidiagonaliseTimesT;
        std::size_t rows = transposed ? n : m;
        Vec y(rows);
        for (double& e : y) {
            e = in.pick(16) == 0 ? in.value() : double(int(in.byte()) - 128) / 16.0;
        }
        // Spoiling works on a copy, so the true state is still there to go on from.
        Vec sent = state;
        // Values 0 to 4 each spoil one thing and the other seven leave the call as it is. A
        // spoiled call need not be refused: the new state entry may equal the old one, and a
        // missing column of U matters only if the driver reads it.
        const unsigned spoil = in.pick(12);
        std::size_t uColumns = U.size() / m, vColumns = V.size() / n;
        std::size_t uRows = m, vRows = n;
        if (spoil == 0) {
            sent[in.pick(unsigned(sent.size()))] = in.value();
        } else if (spoil == 1) {
            y.push_back(1.0);
        } else if (spoil == 2 && uColumns > 0) {
            --uColumns;
        } else if (spoil == 3) {
            ++vRows;
        } else if (spoil == 4) {
            y.clear();  // the caller's rule ends the run
        }
        std::size_t uRead = 0, vRead = 0;
        // The state is judged first, and the queries below are made only on one that passes. The
        // zeros used otherwise have no effect, since the state's own message comes first.
        const bool stateOk = bandqr::bidiagonaliseStateOk(sent.data(), sent.size());
        if (stateOk) {
            bandqr::bidiagonaliseColumnsRead(sent.data(), &uRead, &vRead);
        }
        const std::size_t sentM = stateOk ? bandqr::bidiagonaliseRows(sent.data()) : 0;
        const std::size_t sentN = stateOk ? bandqr::bidiagonaliseColumns(sent.data()) : 0;
        // Taken from the state sent rather than from ask, because a changed entry can leave a
        // state that still passes.
        const int request = stateOk ? bandqr::bidiagonaliseRequest(sent.data()) : 0;
        const std::size_t wanted = request == bandqr::bidiagonaliseTimesT ? sentN : sentM;
        bool finiteY = true;
        for (double e : y) {
            finiteY = finiteY && std::isfinite(e);
        }
        expected.clear();
        if (!stateOk) {
            expected = "state must be a state that lowerBandBidiagonalise returned.";
        } else if (uRows != sentM || uColumns < uRead) {
            expected = "U must be a real double matrix of m rows holding u(1), ..., u(j).";
        } else if (vRows != sentN || vColumns < vRead) {
            expected = "V must be a real double matrix of n rows holding v(1), ..., v(j-1).";
        } else if (!y.empty() && request != bandqr::bidiagonaliseDone && y.size() != wanted) {
            expected = request == bandqr::bidiagonaliseTimesT ? "y must be A'*u, an n-by-1 matrix."
                                                              : "y must be A*v, an m-by-1 matrix.";
        } else if (!y.empty() && request != bandqr::bidiagonaliseDone && !finiteY) {
            expected = "y must hold finite values.";
        }
        // The driver works in place, so it gets copies; sent and y are still needed as the
        // module's inputs.
        Vec next = sent, product = y;
        int nextAsk = bandqr::bidiagonaliseDone;
        Vec made;
        if (expected.empty()) {
            // An empty y ends the run by the caller's rule. nextAsk stays at done and made stays
            // empty, so the module must return an empty vector.
            if (y.empty() || request == bandqr::bidiagonaliseDone) {
                bandqr::bidiagonaliseStopByRule(next.data());
            } else {
                const std::size_t before = bandqr::bidiagonaliseStepsDone(next.data());
                // Given at least one element so that the driver gets a real pointer even while V
                // is still empty.
                Vec Ub(std::max<std::size_t>(U.size(), 1)), Vb(std::max<std::size_t>(V.size(), 1));
                std::copy(U.begin(), U.end(), Ub.begin());
                std::copy(V.begin(), V.end(), Vb.begin());
                nextAsk = bandqr::bidiagonaliseAdvance(next.data(), Ub.data(), Vb.data(), product.data());
                // Whether product now holds a new basis vector depends on the request answered.
                // After A'*u there is a new v only if A*v is asked for next; after A*v there is a
                // new u only if the count of steps rose.
                const bool newVector = request == bandqr::bidiagonaliseTimesT
                                           ? nextAsk == bandqr::bidiagonaliseTimes
                                           : bandqr::bidiagonaliseStepsDone(next.data()) > before;
                if (newVector) {
                    made = product;
                }
            }
        }
        mxArray* args[] = {hostCreateMatrix(sent.size(), 1, sent),
                           hostCreateMatrix(uRows, uColumns,
                                            Vec(U.begin(), U.begin() + std::ptrdiff_t(std::min(
                                                                           U.size(), uRows * uColumns)))),
                           hostCreateMatrix(vRows, vColumns, Vec(vRows * vColumns, 0.25)),
                           hostCreateMatrix(y.size(), y.empty() ? 0 : 1, y)};
        // The filler is sized by vRows, so a matrix with a surplus row can be built without
        // reading past V. With the right row count the real V replaces it; the filler is sent only
        // in calls that are refused for that row count.
        if (vRows == n) {
            hostDestroyArray(args[2]);
            args[2] = hostCreateMatrix(n, vColumns, V);
        }
        const Vec nextAskValue{double(nextAsk)};
        HostCall r = judgedCall({args[0], args[1], args[2], args[3]}, expected, {&next, &made, &nextAskValue},
                                ("answer " + std::to_string(call)).c_str());
        for (mxArray* a : args) {
            hostDestroyArray(a);
        }
        hostDestroyOutputs(r);
        // With a changed state entry the run does not advance even if the call was accepted,
        // because the state returned may no longer belong to the U and V kept here.
        if (!expected.empty() || spoil == 0) {
            continue;  // the run goes on from the state it had
        }
        state = next;
        ask = nextAsk;
        // The state sent was unchanged if this is reached, so transposed still tells which product
        // was answered: A'*u yields a column of V, A*v one of U.
        if (!made.empty() && transposed) {
            ++j;
            V.insert(V.end(), made.begin(), made.end());
        } else if (!made.empty()) {
            if (keep) {
                U.insert(U.end(), made.begin(), made.end());
            } else {
                // Without keepU only the latest u is held, so U always has one column.
                U = made;
            }
        }
        (void)rows;
    }
    // The results form.
    const std::size_t steps = bandqr::bidiagonaliseStepsDone(state.data());
    const Vec alpha(bandqr::bidiagonaliseAlpha(state.data()),
                    bandqr::bidiagonaliseAlpha(state.data()) + steps);
    const Vec beta(bandqr::bidiagonaliseBeta(state.data()), bandqr::bidiagonaliseBeta(state.data()) + steps);
    mxArray* s = hostCreateMatrix(state.size(), 1, state);
    HostCall r = judgedCall({s}, "", {&alpha, &beta, nullptr}, "results");
    hostDestroyArray(s);
    hostDestroyOutputs(r);
    (void)j;
    return true;
}
