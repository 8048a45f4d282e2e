// SPDX-License-Identifier: BSD-3-Clause
#include "hybridStep.h"

#include <cmath>
#include <limits>

#include "curveFormulas.h"
#include "evaluate.h"
#include "hybridStop.h"
#include "solveMany.h"
#include "sweepDriver.h"

namespace bandqr {
using namespace detail;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The arrays of the stopping rule's history (hybridStop.h).
constexpr int stopColumns = 7;

double at(const double* history, std::ptrdiff_t rows, std::ptrdiff_t i, int column)
{
    return history[i + column * rows];
}

// min(1, omega), 1 where omega is NaN or not positive.
double weightOf(double omega)
{
    return omega > 0.0 ? (omega < 1.0 ? omega : 1.0) : 1.0;
}

// G of the whole problem at a step's solution, b's scale removed (2^-2eb):
// rho^2/(m - nullity - t)^2, m the rows of A, the denominator formed as
// ((m - mB) - nullity) + (mB - t) (curveFormulas.h, weight 1); the counts
// are integers, so the order of their subtractions changes no bit.
double scaledG(double rho, double residualTrace, double rowsOfB, double dataRows, double nullity, int eb)
{
    const double r = std::ldexp(rho, -eb);
    const double denominator = bandqr::gcvDenominator(dataRows, 1.0, rowsOfB, nullity, residualTrace);
    return denominator > 0.0 ? bandqr::gcvValue(r, denominator) : notANumber;
}

// y of the lower (n+1)-by-n B = (gamma, delta) for b at mu, alone.
int solveAt(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b, double mu, double* y,
            double* work)
{
    double rho, eta, trace, dEta2;
    const std::ptrdiff_t which = 0;
    const SweepOutputs out{&rho, &eta, &trace, &dEta2, nullptr, y};
    return sweepOnPath(sweepPath(), true, n, gamma, delta, b, 1, &mu, 1, &which, out, 1, work);
}

}  // namespace

std::size_t hybridStepWorkSize(std::ptrdiff_t j, std::ptrdiff_t points, int threads, ChoiceRule rule)
{
    // The choice's, one solve's, y_j and y_(j-1), the stop's history.
    return chooseWorkSize(true, j, points, threads, rule) + solveManyWorkSize(j, 1, 1) +
           static_cast<std::size_t>(2 * j) + static_cast<std::size_t>(stopColumns * j);
}

namespace {

// Step j's choice as the step makes it: chooseMu's settings (the grid
// searched from the last step's mu, the steps' tolerance, an unattained
// discrepancy no failure, the rows and nullity of G as the step counts
// them, the adaptive weight from the history's omegas, and for 'optimal'
// the part ||x_true||^2 - ||c||^2 of x_true outside span(V_j)), the choice
// made in result.  With grid.mu given, the rule's values on the whole grid
// are evaluated too, for display; the choice is still the step's own.
// nullity: of G of the whole problem; outside as above (0 without a
// projection).  Returns 0, or -1 if the sweep's threads could not start.
int stepChoice(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
               const HybridSettings& settings, const double* history, const ChoiceGrid& grid,
               ChoiceSettings& choice, double& nullity, double& outside, ChoiceResult& result, double* work)
{
    const std::ptrdiff_t past = j - 1;
    choice = settings.choice;
    choice.search = ChoiceSearch::follow;
    choice.tolerance = settings.stepTolerance;
    choice.previous = past > 0 ? at(history, past, past - 1, historyMu) : 0.0;
    choice.strict = false;
    if (!(choice.rows > 0.0) && settings.modifiedGcv) {
        choice.rows = settings.dataRows;
    }
    // The null-space component's degrees of freedom come off the rows of
    // the data (those of A, or rows given); the projected count j + 1 has
    // them off already, its right-hand side lying outside A*null(L).
    nullity = choice.nullity;
    if (!(choice.rows > 0.0)) {
        choice.nullity = 0.0;
    }
    double squaredC = 0.0;
    if (settings.projection != nullptr) {
        for (std::ptrdiff_t i = 0; i < j; ++i) {
            squaredC += settings.projection[i] * settings.projection[i];
        }
    }
    const double difference = settings.xtrueNorm * settings.xtrueNorm - squaredC;
    outside = difference > 0.0 ? difference : 0.0;
    if (choice.rule == ChoiceRule::optimal) {
        choice.xtrue = settings.projection;
        choice.outside = outside;
    }
    // The adaptive weight: the mean over the steps of min(1, omega).
    double omega = notANumber;
    double sigma = notANumber;
    const bool adaptive = choice.rule == ChoiceRule::wgcv && !(settings.choice.weight > 0.0);
    if (adaptive) {
        const double rows = choice.rows > 0.0 ? choice.rows : static_cast<double>(j + 1);
        if (adaptiveOmega(true, j, gamma, delta, b, rows, choice.nullity, choice.threads, omega, sigma,
                          work) != 0) {
            return -1;
        }
        double sum = weightOf(omega);
        for (std::ptrdiff_t i = 0; i < past; ++i) {
            sum += weightOf(at(history, past, i, historyOmega));
        }
        choice.weight = sum / static_cast<double>(j);
    }
    const ChoiceGrid none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (chooseMu(true, j, gamma, delta, b, choice, none, result, work) != 0) {
        return -1;
    }
    if (adaptive) {
        result.omega = omega;
        result.sigmaMin = sigma;
    }
    if (grid.mu != nullptr && result.failure == ChoiceFailure::none) {
        ChoiceSettings whole = choice;
        whole.search = ChoiceSearch::full;
        ChoiceResult values;
        if (chooseMu(true, j, gamma, delta, b, whole, grid, values, work) != 0) {
            return -1;
        }
    }
    return 0;
}

// Whether step j's choice has collapsed (hybridStep.h): its damping below a
// hundredth of the largest of the steps before, that largest at least 1.
bool collapsedStep(ChoiceRule rule, const double* history, std::ptrdiff_t past, double residualTrace)
{
    if (rule != ChoiceRule::gcv && rule != ChoiceRule::wgcv && rule != ChoiceRule::lcurve) {
        return false;
    }
    double largest = 0.0;
    for (std::ptrdiff_t i = 0; i < past; ++i) {
        largest = std::fmax(largest, at(history, past, i, historyResidualTrace) - 1.0);
    }
    return largest >= 1.0 && residualTrace - 1.0 < largest / 100.0;
}

}  // namespace

int hybridStepChoice(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
                     const HybridSettings& settings, const double* history, const ChoiceGrid& grid,
                     ChoiceResult& result, double* work)
{
    ChoiceSettings choice;
    double nullity, outside;
    return stepChoice(j, gamma, delta, b, settings, history, grid, choice, nullity, outside, result, work);
}

int hybridStep(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
               const HybridSettings& settings, const double* history, double* row, HybridDecision& decision,
               ChoiceResult& result, double* work)
{
    const std::ptrdiff_t past = j - 1;
    ChoiceSettings choice;
    double nullity, outside;
    const ChoiceGrid none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (stepChoice(j, gamma, delta, b, settings, history, none, choice, nullity, outside, result, work) !=
        0) {
        return -1;
    }
    decision = HybridDecision{false, HybridStop::none, past};
    if (result.failure != ChoiceFailure::none) {
        return 0;
    }
    const ChoicePoint& p = result.chosen;

    // b's scale, for the comparisons of G.
    double largest = 0.0;
    for (std::ptrdiff_t i = 0; i <= j; ++i) {
        largest = std::fmax(largest, std::fabs(b[i]));
    }
    int eb = 0;
    std::frexp(largest, &eb);
    const double rowsOfB = static_cast<double>(j + 1);
    const double G = scaledG(p.rho, p.residualTrace, rowsOfB, settings.dataRows, nullity, eb);

    // The step's solution where the error or the change needs it.
    double* scratch = work + chooseWorkSize(true, j, choice.points, choice.threads, choice.rule);
    double* y = scratch + solveManyWorkSize(j, 1, 1);
    double* previousY = y + j;
    double error = notANumber, change = notANumber;
    const bool needError = settings.projection != nullptr && choice.rule != ChoiceRule::optimal;
    // The discrepancy stop measures the change at the step's own mu,
    // ||y_j(mu_j) - [y_(j-1)(mu_j); 0]||/||y_j(mu_j)||: how far the
    // projection has still to go at that mu; the 'change' stop the change of
    // the returned solutions, y_(j-1) at mu_(j-1).
    const bool settling = settings.stop == HybridStop::discrepancy && choice.rule != ChoiceRule::fixed;
    const bool needChange = (settings.stop == HybridStop::change || settling) && past > 0;
    if (needError || needChange) {
        if (solveAt(j, gamma, delta, b, p.mu, y, scratch) != 0) {
            return -1;
        }
    }
    if (choice.rule == ChoiceRule::optimal) {
        error = p.value;
    } else if (needError) {
        const double squared = squaredDistance(j, y, settings.projection) + outside;
        error = std::sqrt(squared) / settings.xtrueNorm;
    }
    if (needChange) {
        const double previousMu = settling ? p.mu : at(history, past, past - 1, historyMu);
        if (solveAt(past, gamma, delta, b, previousMu, previousY, scratch) != 0) {
            return -1;
        }
        previousY[past] = 0.0;
        double norm2 = 0.0;
        for (std::ptrdiff_t i = 0; i < j; ++i) {
            norm2 += y[i] * y[i];
        }
        change = std::sqrt(squaredDistance(j, y, previousY)) / std::sqrt(norm2);
    }

    row[historyMu] = p.mu;
    row[historyRho] = p.rho;
    row[historyEta] = p.eta;
    row[historyG] = std::ldexp(G, 2 * eb);
    row[historyWeight] = result.weight;
    row[historyOmega] = result.omega;
    row[historyError] = error;
    row[historyChange] = change;
    row[historyEdge] = result.edge ? 1.0 : 0.0;
    row[historyFlat] = result.flat ? 1.0 : 0.0;
    row[historyUnattained] = result.unattained ? 1.0 : 0.0;
    row[historyResidualTrace] = p.residualTrace;
    row[historyCollapsed] = collapsedStep(choice.rule, history, past, p.residualTrace) ? 1.0 : 0.0;

    // The stopping rule over steps 1..j: the history's columns with step
    // j's row after them, and G in b's scale, so that no G that overflows
    // decides.
    double* columns = previousY + j;
    double* const stopG = columns;
    double* const damping = columns + j;
    double* const mus = columns + 2 * j;
    double* const edges = columns + 3 * j;
    double* const rhos = columns + 4 * j;
    double* const unattained = columns + 5 * j;
    double* const changes = columns + 6 * j;
    for (std::ptrdiff_t i = 0; i < past; ++i) {
        stopG[i] = scaledG(at(history, past, i, historyRho), at(history, past, i, historyResidualTrace),
                           static_cast<double>(i + 2), settings.dataRows, nullity, eb);
        damping[i] = at(history, past, i, historyResidualTrace) - 1.0;
        mus[i] = at(history, past, i, historyMu);
        edges[i] = at(history, past, i, historyEdge);
        rhos[i] = at(history, past, i, historyRho);
        unattained[i] = at(history, past, i, historyUnattained);
        changes[i] = at(history, past, i, historyChange);
    }
    stopG[past] = G;
    damping[past] = p.residualTrace - 1.0;
    mus[past] = p.mu;
    edges[past] = row[historyEdge];
    rhos[past] = p.rho;
    unattained[past] = row[historyUnattained];
    changes[past] = change;
    bandqr::StopRule rule;
    rule.stop = settings.stop;
    rule.fixedMu = choice.rule == ChoiceRule::fixed;
    rule.discrepancyRule = choice.rule == ChoiceRule::discrepancy;
    rule.target = choice.target;
    rule.tolerance = settings.stopTolerance;
    rule.window = settings.window;
    const bandqr::StopVerdict verdict = bandqr::hybridStopVerdict(
        bandqr::StepHistory{j, stopG, damping, mus, edges, rhos, unattained, changes}, rule);
    decision = HybridDecision{verdict.stop, verdict.reason, verdict.best};
    return 0;
}

int hybridSteps(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
                const HybridSettings& settings, const double* history, std::ptrdiff_t done, double* rows,
                std::ptrdiff_t& made, HybridDecision& decision, ChoiceResult& result, double* work)
{
    double* before = rows + j * historyColumns;
    for (int c = 0; c < historyColumns; ++c) {
        for (std::ptrdiff_t i = 0; i < done; ++i) {
            rows[i + c * j] = history[i + c * done];
        }
    }
    made = 0;
    for (std::ptrdiff_t i = done + 1; i <= j; ++i) {
        // Step i's history, (i-1)-by-12 with leading dimension i - 1.
        for (int c = 0; c < historyColumns; ++c) {
            for (std::ptrdiff_t t = 0; t < i - 1; ++t) {
                before[t + c * (i - 1)] = rows[t + c * j];
            }
        }
        double row[historyColumns];
        if (hybridStep(i, gamma, delta, b, settings, i > 1 ? before : nullptr, row, decision, result, work) !=
            0) {
            return -1;
        }
        ++made;
        const bool failed = result.failure != ChoiceFailure::none;
        for (int c = 0; c < historyColumns; ++c) {
            rows[i - 1 + c * j] = failed ? std::numeric_limits<double>::quiet_NaN() : row[c];
        }
        if (failed || decision.stop) {
            break;
        }
    }
    return 0;
}

}  // namespace bandqr
