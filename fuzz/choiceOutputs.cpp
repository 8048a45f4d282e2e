// SPDX-License-Identifier: BSD-3-Clause
//
// What the core gives for an accepted choice module's call, against the
// module's outputs.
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

#include "choose.h"
#include "hybridStep.h"

using namespace bandqr;

namespace fuzz {

namespace {

// The core on the call's data: mu, info's model and a step's row.
struct ChoiceOutputs {
    // NaN when the choice failed, so a failure is compared as a value like any other outcome.
    double mu;
    regparamModel::InfoModel info;
    // Empty for a plain choice; for a step call it holds one row per step made and historyColumns
    // columns, column-major.
    std::vector<double> row;
};

// Calls the core directly on the same values the module got, with threads in place of the option's
// own count. A step call runs the steps in a loop, and with the grid option repeats the last one
// for its grid; a plain choice is one call of chooseLower or chooseUpper.
ChoiceOutputs runChoice(const ModuleInfo& m, const Verdict& v, const std::vector<Arg>& args, int threads,
                        const std::string& call)
{
    const double* gamma = args[0].values.data();
    // A null delta stands for an argument the verdict says is not read, so its values are not
    // touched here.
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
        // One workspace serves every step of the loop, so it is sized for v.n, the largest step
        // reached.
        std::vector<double> work(hybridStepWorkSize(v.n, h.choice.points, threads));
        // The number of rows given is also the number of the last step already taken: with 2 rows
        // and v.n = 5, the loop below runs steps 3, 4 and 5.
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
            // The history is packed anew for every step because its leading dimension is the row
            // count i - 1. Row 1 of column 2 lies at 1 + 2 * 3 = 7 when three rows precede the
            // step, but at 1 + 2 * 4 = 9 when four do, so appending to the old buffer would
            // misplace every column after the first.
            std::vector<double> before(std::size_t((i - 1) * historyColumns));
            for (std::ptrdiff_t t = 0; t < i - 1; ++t) {
                for (int c = 0; c < historyColumns; ++c) {
                    before[std::size_t(t + c * (i - 1))] = rows[std::size_t(t)][std::size_t(c)];
                }
            }
            std::vector<double> row(historyColumns, 0.0);
            status = hybridStep(i, gamma, delta, b, h, i > 1 ? before.data() : nullptr, row.data(), decision,
                                r, work.data());
            // A failed step still adds a row, all NaN, so it counts in made below.
            if (r.failure != ChoiceFailure::none) {
                row.assign(historyColumns, notANumber);
            }
            rows.push_back(row);
            if (r.failure != ChoiceFailure::none || decision.stop) {
                break;
            }
        }
        // Only the rows made here are returned; those given in args[5] are skipped by the offset
        // done.
        const std::size_t made = rows.size() - std::size_t(done);
        out.row.assign(made * historyColumns, 0.0);
        for (std::size_t i = 0; i < made; ++i) {
            for (int c = 0; c < historyColumns; ++c) {
                out.row[i + std::size_t(c) * made] = rows[std::size_t(done) + i][std::size_t(c)];
            }
        }
        // After the loop r and decision are those of the last step run, which need not be step v.n
        // if the run stopped early.
        out.info = regparamModel::infoOf(r, nullptr, &decision);
        if (status == 0 && regparamModel::scalarOption(v.options, "grid", 0.0) != 0.0) {
            // Step j's own choice with the rule on the whole grid, after
            // the j - 1 rows given.
            std::vector<std::vector<double>> grid(
                8, std::vector<double>(std::size_t(h.choice.points), notANumber));
            const ChoiceGrid g{grid[0].data(), grid[1].data(), grid[2].data(), grid[3].data(),
                               grid[4].data(), grid[5].data(), grid[6].data(), grid[7].data()};
            // This overwrites r, so both mu and info then come from this call, while out.row keeps
            // the rows of the loop above.
            status = hybridStepChoice(v.n, gamma, delta, b, h, done > 0 ? args[5].values.data() : nullptr, g,
                                      r, work.data());
            out.info = regparamModel::infoOf(r, &grid, nullptr);
        }
    } else {
        ChoiceSettings s = regparamModel::choiceSettings(v.rule, v.options);
        s.threads = threads;
        // Filled with NaN so that a grid entry the core leaves alone cannot pass for a computed
        // zero.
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
    // r.chosen is used only when no failure is reported.
    out.mu = r.failure != ChoiceFailure::none ? notANumber : r.chosen.mu;
    return out;
}

bool sameInfo(const regparamModel::InfoModel& a, const regparamModel::InfoModel& b)
{
    // The counts are compared first because the loop below indexes b's fields by a's count.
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

}  // namespace

// The outputs of an accepted choice call against the core's, and the core
// against itself on another number of threads.
void checkChoiceOutputs(const ModuleInfo& m, const Verdict& v, const std::vector<Arg>& args, int nlhs,
                        const HostCall& result, const std::string& call)
{
    // Capped before the conversion, since a double beyond int's range has no defined conversion:
    // an option of 1e6 becomes 256.
    const int threads = int(std::min(regparamModel::scalarOption(v.options, "threads", 0.0), 256.0));
    const ChoiceOutputs expected = runChoice(m, v, args, threads, call);
    // For any count from 0 up this gives a different one between 1 and 4: 0 and 4 give 1, 1 gives
    // 2, 3 gives 4, and 256 gives 1.
    const ChoiceOutputs again = runChoice(m, v, args, 1 + threads % 4, call);
    if (!sameValues({again.mu}, {expected.mu}) || !sameInfo(again.info, expected.info) ||
        !sameValues(again.row, expected.row)) {
        finding("the choice differs between thread counts", call,
                std::to_string(threads) + " and " + std::to_string(1 + threads % 4) + " threads");
    }
    // Checked whatever nlhs is, even 0, unlike info and the rows.
    const mxArray* mu = result.outputs[0];
    if (mu == nullptr || !mxIsDouble(mu) || mxGetM(mu) != 1 || mxGetN(mu) != 1 ||
        !sameValues(hostValues(mu), {expected.mu})) {
        finding("mu differs from the core's", call,
                mu != nullptr && mxIsDouble(mu) ? difference(hostValues(mu), {expected.mu}, true) : "no mu");
    }
    if (nlhs > 1) {
        const std::string where = regparamModel::infoDifference(result.outputs[1], expected.info);
        if (!where.empty()) {
            finding("info differs from the core's", call, where);
        }
    }
    if (nlhs > 2) {
        const mxArray* row = result.outputs[2];
        // The row count is not fixed by the inputs, since the run may stop early; it must match
        // the number of steps the core made.
        if (row == nullptr || !mxIsDouble(row) || mxGetM(row) * historyColumns != expected.row.size() ||
            mxGetN(row) != std::size_t(historyColumns)) {
            finding("the steps' rows are missing or have a wrong size", call);
        }
        // Looked for before the comparison because the host's mark is itself a NaN, and a failed
        // step's expected row is NaN too.
        for (double e : hostValues(row)) {
            if (hostIsUnwritten(e)) {
                finding("an element of the step's row was not written", call);
            }
        }
        if (!sameValues(hostValues(row), expected.row)) {
            finding("the step's row differs from the core's", call,
                    difference(hostValues(row), expected.row, true));
        }
    }
}

}  // namespace fuzz
