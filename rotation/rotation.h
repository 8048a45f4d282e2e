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
                   double c,
                   double s);

#endif
