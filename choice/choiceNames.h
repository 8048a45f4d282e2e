// SPDX-License-Identifier: BSD-3-Clause
//
// The names of the rules, the stopping rules and the failures of a choice,
// as every front end (the MEX gateway, the Python binding) takes and gives
// them: one list, so that the front ends cannot drift apart.
#ifndef BANDQR_CHOICE_NAMES_H
#define BANDQR_CHOICE_NAMES_H

#include "choose.h"
#include "hybridStep.h"

namespace bandqr::detail {

struct ChoiceRuleName {
    const char* name;
    ChoiceRule rule;
};
inline constexpr ChoiceRuleName choiceRuleNames[] = {
    {"gcv", ChoiceRule::gcv},         {"wgcv", ChoiceRule::wgcv},
    {"lcurve", ChoiceRule::lcurve},   {"discrepancy", ChoiceRule::discrepancy},
    {"optimal", ChoiceRule::optimal}, {"fixed", ChoiceRule::fixed}};

struct HybridStopName {
    const char* name;
    HybridStop stop;
};
inline constexpr HybridStopName hybridStopNames[] = {{"none", HybridStop::none},
                                                     {"gcv", HybridStop::gcv},
                                                     {"discrepancy", HybridStop::discrepancy},
                                                     {"change", HybridStop::change}};

// The name of a stopping rule ("" for none).
inline const char* hybridStopText(HybridStop stop)
{
    for (const HybridStopName& s : hybridStopNames) {
        if (s.stop == stop && stop != HybridStop::none) {
            return s.name;
        }
    }
    return "";
}

// The argument a failure lies in: gamma (B = 0), b (b = 0), range (no
// finite value of the rule on the grid), noise (a target no mu attains).
inline const char* choiceFailureArgument(ChoiceFailure failure)
{
    switch (failure) {
    case ChoiceFailure::zeroB: return "gamma";
    case ChoiceFailure::zeroRhs: return "b";
    case ChoiceFailure::noFiniteValue: return "range";
    case ChoiceFailure::targetOutside: return "noise";
    case ChoiceFailure::none: break;
    }
    return "";
}

}  // namespace bandqr::detail

#endif
