// SPDX-License-Identifier: BSD-3-Clause
//
// Plane rotations; the convention is documented in rotation.h, and the
// arithmetic is defined there once, inline.
#include "rotation.h"

namespace bandqr::detail {

void makeRotation(double& first, double& second, double& c, double& s)
{
    makeRotationInline(first, second, c, s);
}

void applyRotation(double& first, double& second, double c, double s)
{
    applyRotationInline(first, second, c, s);
}

}  // namespace bandqr::detail
