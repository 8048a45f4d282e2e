// SPDX-License-Identifier: BSD-3-Clause
#include "workBudget.h"

#include <cstdint>

#include "keptWork.h"
#include "platform.h"
#include "solveMany.h"

namespace bandqr::detail {

namespace {

// Calls that would make this many bytes or more ask what the machine can give.
constexpr double checkedFrom = 67108864.0;

}  // namespace

WorkBudget workBudget(double bytes, double outputBytes)
{
    WorkBudget budget{bytes >= checkedFrom, SIZE_MAX, 0};
    if (budget.checked) {
        const std::size_t free = availableMemory();
        budget.available = free == SIZE_MAX ? SIZE_MAX : free + keptWorkBytes();
    }
    budget.keepLimit = solveManyBudget(outputBytes, budget.available);
    return budget;
}

}  // namespace bandqr::detail
