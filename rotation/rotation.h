// SPDX-License-Identifier: BSD-3-Clause
//
// Plane rotations: the convention every rotation table of the toolbox uses.
//
// A rotation is a pair (c, s) that acts on an ordered pair (u, v) as
//
//     [u]      [c  -s] [u]     [c*u - s*v]
//     [v]  <-  [s   c] [v]  =  [s*u + c*v]
//
// and its transpose (the inverse) is applied as the rotation (c, -s).
//
// makeRotation(p, q) chooses (c, s) with c*c + s*s = 1 and s*p + c*q = 0, so
// that the rotation takes (p, q) to (r, 0) with |r| = sqrt(p*p + q*q).  Sign
// convention, stated outright because callers see it in R:
//
//     |p| >  |q|:  c > 0, r has the sign of p;
//     |q| >= |p|:  s > 0, r has the sign opposite to q (ties go here,
//                  so (1, 1) gives r = -sqrt(2) and (2, -2) gives +2*sqrt(2)).
//
// Zero and NaN cases, tested before any division:
//
//     q == 0 or q is NaN   ->  (c, s) = (1, 0)
//     otherwise p == 0 or p is NaN  ->  (c, s) = (0, 1)
//
// In every case r is then computed as c*p - s*q from the stored (c, s) and the
// values on entry, exactly as applyRotation forms its first result, and the
// second number is set to +0.0.  So a NaN in either number gives r = NaN,
// (-0, -0) gives r = +0, (1, +Inf) gives (c, s, r) = (-0, 1, -Inf) and two
// infinities give NaN for c, s and r.
//
// In the general case t = -(p/q) or -(q/p) has |t| <= 1, so t*t + 1 lies in
// [1, 2]: the square root can neither overflow nor underflow and no scaling is
// needed.  Only r itself overflows, to an infinity, when sqrt(p*p + q*q) is
// beyond the double range.  Every named intermediate (t, t*t + 1, the square
// root, the reciprocal, the other member of the pair, r) is rounded to double;
// the build keeps floating-point contraction off so that no product is fused
// into a sum and results are the same on every machine.
//
// Both functions are pure: no state, no allocation, re-entrant.
#ifndef BANDQR_ROTATION_H
#define BANDQR_ROTATION_H

// No product is fused into a sum in a translation unit that includes this,
// whatever the compiler's default (MSVC before Visual Studio 2022 and
// Apple's clang contract unless told not to); -ffp-contract=off says the
// same to gcc.  subst.h, batch.h and scaledNorm.h say it for the kernels
// that do not include this header.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace bandqr::detail {

// Replace (first, second) = (p, q) by (r, +0.0) and return the rotation in
// (c, s).  The four references are distinct storage locations.
void makeRotation(double& first,   // in: p, out: r
                  double& second,  // in: q, out: +0.0
                  double& c,       // out
                  double& s);      // out

// Replace (first, second) = (u, v) by (c*u - s*v, s*u + c*v).  Pass (c, -s)
// to apply the transpose.
void applyRotation(double& first,   // in and out
                   double& second,  // in and out
                   double c, double s);

// How the general case of makeRotation selects its operands without a jump.
// Where SSE2 is the floating-point unit (every x86-64 compiler), a mask from
// a compare instruction picks the factors of the pair, and a minimum and a
// maximum of the magnitudes the operands of the division; elsewhere plain
// conditionals do, and the compiler decides.  Either way the values are the
// same.
namespace rotationSelect {
#if defined(__SSE2__) || defined(_M_X64)
using Mask = __m128d;

// All ones when |q| >= |p|, else all zeros.
inline Mask secondIsLarger(double p, double q)
{
    const __m128d sign = _mm_set_sd(-0.0);
    return _mm_cmpge_sd(_mm_andnot_pd(sign, _mm_set_sd(q)), _mm_andnot_pd(sign, _mm_set_sd(p)));
}

inline double choose(Mask mask, double ifSet, double ifClear)
{
    return _mm_cvtsd_f64(
        _mm_or_pd(_mm_and_pd(mask, _mm_set_sd(ifSet)), _mm_andnot_pd(mask, _mm_set_sd(ifClear))));
}

// -(p/q) when |q| >= |p|, else -(q/p): the smaller magnitude over the
// larger, with the sign opposite to that of p*q.  A correctly rounded
// quotient depends on the signs only through its own sign, so this is the
// same double, and the division waits for a minimum and a maximum only.
inline double negatedRatio(double p, double q)
{
    const __m128d sign = _mm_set_sd(-0.0);
    const __m128d vp = _mm_set_sd(p);
    const __m128d vq = _mm_set_sd(q);
    const __m128d ap = _mm_andnot_pd(sign, vp);
    const __m128d aq = _mm_andnot_pd(sign, vq);
    const __m128d signsAlike = _mm_andnot_pd(_mm_xor_pd(vp, vq), sign);
    return _mm_cvtsd_f64(_mm_xor_pd(_mm_div_sd(_mm_min_sd(ap, aq), _mm_max_sd(ap, aq)), signsAlike));
}
#else
using Mask = bool;

inline Mask secondIsLarger(double p, double q)
{
    return std::fabs(q) >= std::fabs(p);
}

inline double choose(Mask mask, double ifSet, double ifClear)
{
    return mask ? ifSet : ifClear;
}

inline double negatedRatio(double p, double q)
{
    const Mask qLarger = secondIsLarger(p, q);
    return -(choose(qLarger, p, q) / choose(qLarger, q, p));
}
#endif
}  // namespace rotationSelect

// The arithmetic of both operations, the one definition there is of it.
// makeRotation and applyRotation are these functions compiled once into the
// rotation library; the sweeps include them inline, so that a column's
// values stay in registers from one rotation to the next.
//
// The two branches of the general case do the same operations on swapped
// operands: t = -(a/b) with |a| <= |b|, the reciprocal 1/sqrt(t*t + 1), and
// its product with t as the other member of the pair.  The operands are
// selected instead of jumped to, so a larger magnitude that changes sides at
// random costs no mispredicted branch.  The pair is formed as the reciprocal
// times t and the reciprocal times 1.0, which is the reciprocal exactly;
// which factor goes where is chosen while the square root runs.
inline void makeRotationInline(double& first, double& second, double& c, double& s)
{
    const double p = first;
    const double q = second;
    double cNew;
    double sNew;
    // "Not of positive magnitude" holds for +0, -0 and NaN alike.  One
    // compare of |q| with zero, not a test of each sign: the sign of data
    // is random, and a jump on it would be mispredicted half the time.
    if (!(std::fabs(q) > 0.0)) {
        cNew = 1.0;
        sNew = 0.0;
    } else if (!(std::fabs(p) > 0.0)) {
        cNew = 0.0;
        sNew = 1.0;
    } else {
        using namespace rotationSelect;
        const Mask qLarger = secondIsLarger(p, q);  // ties go here
        const double t = negatedRatio(p, q);
        const double reciprocal = 1.0 / std::sqrt(t * t + 1.0);
        cNew = reciprocal * choose(qLarger, t, 1.0);
        sNew = reciprocal * choose(qLarger, 1.0, t);
    }
    c = cNew;
    s = sNew;
    first = cNew * p - sNew * q;
    second = 0.0;
}

inline void applyRotationInline(double& first, double& second, double c, double s)
{
    const double u = first;
    const double v = second;
    first = c * u - s * v;
    second = s * u + c * v;
}

}  // namespace bandqr::detail

#endif
