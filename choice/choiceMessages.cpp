// SPDX-License-Identifier: BSD-3-Clause
//
// The words of a choice: why one could not be made (each value printed with
// the fewest digits that tell it from the others), and how one was made.
#include <cstdio>
#include <cstring>

#include "chooser.h"

namespace bandqr {
namespace detail {

namespace {

// Fewest digits (at least 6) with which every pair of different values of
// v prints differently; then each printed into its text.
void printApart(const double* v, int count, char texts[][32])
{
    int digits = 6;
    for (; digits < 17; ++digits) {
        bool apart = true;
        for (int i = 0; i < count && apart; ++i) {
            for (int j = i + 1; j < count && apart; ++j) {
                char a[32], b[32];
                std::snprintf(a, sizeof a, "%.*g", digits, v[i]);
                std::snprintf(b, sizeof b, "%.*g", digits, v[j]);
                apart = v[i] == v[j] || std::strcmp(a, b) != 0;
            }
        }
        if (apart) {
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        std::snprintf(texts[i], 32, "%.*g", digits, v[i]);
    }
}

}  // namespace

void fail(ChoiceResult& result, ChoiceFailure failure)
{
    result.failure = failure;
    switch (failure) {
    case ChoiceFailure::zeroB:
        std::snprintf(
            result.message, sizeof result.message,
            "gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen.");
        break;
    case ChoiceFailure::zeroRhs:
        std::snprintf(result.message, sizeof result.message,
                      "b is zero: y = 0 for every mu, so no mu can be chosen.");
        break;
    default: break;
    }
}

void failTargetOutside(ChoiceResult& result, double target, double rho0, double bNorm)
{
    const double values[3] = {target, rho0, bNorm};
    char texts[3][32];
    printApart(values, 3, texts);
    result.failure = ChoiceFailure::targetOutside;
    std::snprintf(result.message, sizeof result.message,
                  "tau*noise = %s is outside [rho(0), norm(b)) = [%s, %s), the residual norms that a mu "
                  "attains; no mu meets the discrepancy principle.",
                  texts[0], texts[1], texts[2]);
}

void failNoFiniteValue(ChoiceResult& result, double low, double high)
{
    char texts[2][32];
    const double ends[2] = {low, high};
    printApart(ends, 2, texts);
    result.failure = ChoiceFailure::noFiniteValue;
    std::snprintf(result.message, sizeof result.message,
                  "no mu of the grid [%s, %s] gives a finite value of the rule; choose another range.",
                  texts[0], texts[1]);
}

void failRangeBeyondScale(ChoiceResult& result, double low, double high)
{
    char texts[2][32];
    const double ends[2] = {low, high};
    printApart(ends, 2, texts);
    result.failure = ChoiceFailure::noFiniteValue;
    std::snprintf(result.message, sizeof result.message,
                  "the range [%s, %s] lies more than 2^1000 below or above B's scale; choose another range.",
                  texts[0], texts[1]);
}

}  // namespace detail
}  // namespace bandqr

namespace bandqr {

const char* choiceHowText(ChoiceHow how)
{
    switch (how) {
    case ChoiceHow::fixed: return "mu given";
    case ChoiceHow::grid: return "grid";
    case ChoiceHow::refined: return "grid, refined by a bracketing search";
    case ChoiceHow::notImproved: return "grid (the bracketing search found nothing better)";
    case ChoiceHow::edge: return "edge of the grid (not refined)";
    case ChoiceHow::rootRefined:
        return "grid: the largest mu with rho <= tau*noise, refined by safeguarded Newton";
    case ChoiceHow::rootBeyond:
        return "beyond the grid: the largest mu tried with rho <= tau*noise, refined by safeguarded Newton";
    case ChoiceHow::rootExact: return "grid: rho = tau*noise exactly";
    case ChoiceHow::unattained: return "mu = 0: rho(0) is above tau*noise";
    case ChoiceHow::atZero: return "mu = 0: rho(0) is tau*noise";
    }
    return "";
}

}  // namespace bandqr
