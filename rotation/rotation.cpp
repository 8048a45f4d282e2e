// Plane rotations; the convention is documented in rotation.h.
#include "rotation.h"

#include <cmath>

void makeRotation(double& first, double& second, double& c, double& s)
{
    const double p = first;
    const double q = second;
    // "Neither less nor greater than zero" holds for +0, -0 and NaN alike.
    if (!(q < 0.0 || q > 0.0)) {
        c = 1.0;
        s = 0.0;
    } else if (!(p < 0.0 || p > 0.0)) {
        c = 0.0;
        s = 1.0;
    } else if (std::fabs(q) >= std::fabs(p)) {
        const double t = -(p / q);
        s = 1.0 / std::sqrt(t * t + 1.0);
        c = s * t;
    } else {
        const double t = -(q / p);
        c = 1.0 / std::sqrt(t * t + 1.0);
        s = c * t;
    }
    first = c * p - s * q;
    second = 0.0;
}

void applyRotation(double& first, double& second, double c, double s)
{
    const double u = first;
    const double v = second;
    first = c * u - s * v;
    second = s * u + c * v;
}
