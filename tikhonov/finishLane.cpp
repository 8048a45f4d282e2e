// SPDX-License-Identifier: BSD-3-Clause
//
// The values of one mu from its batch's sums (see sweepDriver.h).  Where a
// sum of squares cannot be trusted (scaledNorm.h), the vector is made again
// from the buffer by the same operations as in the batch.
#include "scaledNorm.h"
#include "sweepDriver.h"

namespace bandqr::detail {

namespace {

// Entry i of lane l's block in the buffer: 1/g at 0, d at 1, y at 2.
struct LaneView {
    const double* buffer;
    std::ptrdiff_t lanes;
    std::ptrdiff_t lane;
    double at(std::ptrdiff_t i, int which) const { return buffer[i * 3 * lanes + which * lanes + lane]; }
    double inverse(std::ptrdiff_t i) const { return at(i, 0); }
    double superdiagonal(std::ptrdiff_t i) const { return at(i, 1); }
    double y(std::ptrdiff_t i) const { return at(i, 2); }
};

// The vectors whose norms are taken, entry by entry in the batch's order.
enum class Vector { residual, solution, w };

// Calls visit(v) on every entry of the vector, in the order the batch sums
// them, recomputing each entry as the batch did.
template <class Visit>
void forEachEntry(Vector which, const BatchTask& task, const LaneView& lane, Visit visit)
{
    const std::ptrdiff_t n = task.n;
    if (which == Vector::solution) {
        for (std::ptrdiff_t i = n - 1; i >= 0; --i) {
            visit(lane.y(i));
        }
    } else if (which == Vector::residual) {
        if (task.lower) {
            visit(task.delta[n - 1] * lane.y(n - 1) - task.b[n]);
            for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
                visit((task.delta[i] * lane.y(i) + task.gamma[i + 1] * lane.y(i + 1)) - task.b[i + 1]);
            }
            visit(task.gamma[0] * lane.y(0) - task.b[0]);
        } else {
            visit(task.gamma[n - 1] * lane.y(n - 1) - task.b[n - 1]);
            for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
                visit((task.gamma[i] * lane.y(i) + task.delta[i] * lane.y(i + 1)) - task.b[i]);
            }
        }
    } else {
        double w = lane.y(0) * lane.inverse(0);
        visit(w);
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            w = (lane.y(i) - lane.superdiagonal(i - 1) * w) * lane.inverse(i);
            visit(w);
        }
    }
}

// Whether y holds finite values only.  Then R is nonsingular, and at mu = 0
// d(eta^2)/d(mu) = -4*mu*||R^-T*y||^2 is 0 however large that norm.
bool finiteSolution(std::ptrdiff_t n, const LaneView& lane)
{
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (!std::isfinite(lane.y(i))) {
            return false;
        }
    }
    return true;
}

double norm(double sum, Vector which, const BatchTask& task, const LaneView& lane)
{
    return normFromSum(sum, [&](auto visit) { forEachEntry(which, task, lane, visit); });
}

// A batch task that runs lane `lane`'s mu alone on the one-lane path, in
// scratch: its buffer, then its lane values.
BatchTask aloneInScratch(const BatchTask& task, std::ptrdiff_t lane, double* scratch, double** solution)
{
    const std::ptrdiff_t lanes = oneLanePath.lanes;
    double* values = scratch + 3 * task.n * lanes;
    BatchTask again = task;
    again.mu = values;
    again.solution = solution;
    again.buffer = scratch;
    again.residual2 = values + lanes;
    again.solution2 = values + 2 * lanes;
    again.w2 = values + 3 * lanes;
    again.dampedTrace = values + 4 * lanes;
    again.minimum2 = values + 5 * lanes;
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        values[l] = task.mu[lane];
    }
    return again;
}

}  // namespace

void finishSolution(const BatchTask& task, std::ptrdiff_t lanes, std::ptrdiff_t lane, std::ptrdiff_t j,
                    const SweepOutputs& out, double* scratch)
{
    const LaneView view{task.buffer, lanes, lane};
    const double residualNorm = norm(task.residual2[lane], Vector::residual, task, view);
    // ||z2||: where its sum cannot be trusted, the forward pass runs again
    // alone on b scaled by a power of two, after the lane's buffer.
    const std::ptrdiff_t rows = task.n + (task.lower ? 1 : 0);
    const double minimumNorm = linearNormFromSum(task.minimum2[lane], task.b, rows, [&](int exponent) {
        double* solution[maxBatchLanes] = {};
        BatchTask again = aloneInScratch(task, lane, scratch, solution);
        double* scaled = scratch + 3 * task.n * oneLanePath.lanes + 6 * oneLanePath.lanes;
        for (std::ptrdiff_t i = 0; i < rows; ++i) {
            scaled[i] = std::ldexp(task.b[i], -exponent);
        }
        again.b = scaled;
        oneLanePath.sweep(nullptr, &again, nullptr);
        return again.minimum2[0];
    });
    out.rho[j] = dampedResidualNorm(task.mu[lane], residualNorm, minimumNorm);
    out.eta[j] = norm(task.solution2[lane], Vector::solution, task, view);
    const double damped = task.dampedTrace[lane];  // mu^2*||R^-1||_F^2
    out.trace[j] = static_cast<double>(task.n) - damped;
    if (out.residualTrace != nullptr) {
        out.residualTrace[j] = (task.lower ? 1.0 : 0.0) + damped;
    }
}

std::size_t scratchSize(std::ptrdiff_t n)
{
    // A mu run again alone: its buffer and lane values, and b scaled.
    return static_cast<std::size_t>(oneLanePath.lanes * (3 * n + 6) + n + 1);
}

void finishDerivative(const BatchTask& task, std::ptrdiff_t lane, std::ptrdiff_t j, const SweepOutputs& out,
                      double* scratch)
{
    const double mu = task.mu[lane];
    double sum = task.w2[lane];
    double omega;
    if (trustedSumOfSquares(sum)) {
        omega = std::sqrt(sum);
    } else {
        double* solution[maxBatchLanes] = {};
        BatchTask again = aloneInScratch(task, lane, scratch, solution);
        oneLanePath.sweep(nullptr, &again, nullptr);
        oneLanePath.sweep(nullptr, nullptr, &again);
        oneLanePath.sweep(&again, nullptr, nullptr);
        const LaneView view{scratch, oneLanePath.lanes, 0};
        omega = norm(again.w2[0], Vector::w, again, view);
        if (mu == 0.0 && finiteSolution(task.n, view)) {
            // ||R^-T*y|| is finite, though it may lie beyond the doubles.
            omega = 0.0;
        }
    }
    out.dEta2[j] = -4.0 * ((mu * omega) * omega);
}

}  // namespace bandqr::detail
