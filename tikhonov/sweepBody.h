// SPDX-License-Identifier: BSD-3-Clause
//
// The three passes of a batch, written once for any lane type, and the
// sweep over the columns that runs passes of three batches together.
//
// A path's source file includes this after defining BANDQR_LANES_TARGET (the
// target its functions are compiled for, empty for baseline code) and calls
// Batch<Lanes, groups>::sweep.  Everything here has internal linkage, so
// every path compiles its own copy for its own target.
//
// A batch holds groups*width lanes: `groups` registers of mu are in flight
// at once, and every step below is done for all of them before the next
// step starts, so the chains of the registers, independent of each other,
// overlap in the divider and the square-root unit instead of waiting on
// their own latency.
//
// Each lane does, operation for operation, what the single-mu kernels do
// (factor/factorUpper.cpp, factor/factorLower.cpp with rotation/rotation.h,
// products/applyTable.h, subst/substUpper.cpp), and what the plain reference
// solveManyReference.cpp does for the sums: the order of operations there is
// the contract, and a lane's branches are masks here.
#include <cstddef>

#include "batch.h"

#ifndef BANDQR_LANES_TARGET
#define BANDQR_LANES_TARGET
#endif

// The loops over the registers in flight are unrolled, and the steps
// inlined, whatever the optimisation level, so that the values of the
// registers in flight stay in registers as far as there are enough.
#if defined(__GNUC__) || defined(__clang__)
#define BANDQR_EACH_GROUP _Pragma("GCC unroll 16") for (int g = 0; g < G; ++g)
#define BANDQR_STEP __attribute__((always_inline)) inline
#else
#define BANDQR_EACH_GROUP for (int g = 0; g < G; ++g)
#define BANDQR_STEP __forceinline
#endif

namespace bandqr::detail {
namespace {

template <class L, int G> struct Batch {
    using V = typename L::V;
    using Mask = typename L::Mask;
    static constexpr std::ptrdiff_t W = L::width;
    static constexpr std::ptrdiff_t lanes = W * G;
    static constexpr std::ptrdiff_t block = 3 * lanes;  // buffer doubles per column

    // makeRotation on every lane of G registers: (p, q) -> (r, 0) and (c, s).
    // The general case is computed on every lane and the zero-or-NaN cases
    // selected over it, as makeRotationInline's jumps would choose.
    BANDQR_LANES_TARGET BANDQR_STEP static void rotate(V p[G], const V q[G], V c[G], V s[G])
    {
        const V one = L::broadcast(1.0);
        const V zero = L::broadcast(0.0);
        V ap[G], aq[G], t[G], reciprocal[G];
        BANDQR_EACH_GROUP
        {
            ap[g] = L::abs(p[g]);
            aq[g] = L::abs(q[g]);
        }
        BANDQR_EACH_GROUP
        {
            t[g] = L::negatedRatio(p[g], q[g], ap[g], aq[g]);
        }
        BANDQR_EACH_GROUP
        {
            reciprocal[g] = L::div(one, L::sqrt(L::add(L::mul(t[g], t[g]), one)));
        }
        BANDQR_EACH_GROUP
        {
            const Mask qLarger = L::greaterOrEqual(aq[g], ap[g]);
            const Mask qZeroOrNaN = L::zeroOrNaN(aq[g]);
            const Mask pZeroOrNaN = L::zeroOrNaN(ap[g]);
            const V cGeneral = L::mul(reciprocal[g], L::select(qLarger, t[g], one));
            const V sGeneral = L::mul(reciprocal[g], L::select(qLarger, one, t[g]));
            c[g] = L::select(qZeroOrNaN, one, L::select(pZeroOrNaN, zero, cGeneral));
            s[g] = L::select(qZeroOrNaN, zero, L::select(pZeroOrNaN, one, sGeneral));
            p[g] = L::sub(L::mul(c[g], p[g]), L::mul(s[g], q[g]));
        }
    }

    // sum += x with the rounding error carried in compensation (Kahan).
    BANDQR_LANES_TARGET BANDQR_STEP static void accumulate(V& sum, V& compensation, V x)
    {
        const V y = L::sub(x, compensation);
        const V t = L::add(sum, y);
        compensation = L::sub(L::sub(t, sum), y);
        sum = t;
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void storeRow(double* column, std::ptrdiff_t offset, const V v[G])
    {
        BANDQR_EACH_GROUP
        {
            L::store(column + offset + g * W, v[g]);
        }
    }

    // ---------------------------------------------------------------------
    // Forward pass: the rotations of factorUpper/factorLower, each applied
    // as it is made to the entries of [b; 0] that rotateUpperT/rotateLowerT
    // apply it to.  Column i stores g_i and z_i in block i, and d = R(i,i+1)
    // in block i: the upper sweep makes it in column i+1, the lower one in
    // column i.
    struct Forward {
        V mu[G], c[G], s[G], r[G];
        // Upper: z_{n+i}, the damping row's entry that the next rotation
        // meets.  Lower: z_i, the entry the column's rotations meet.
        V carried[G];
        // The compensated sum of the squares of z2's entries, each added as
        // its last rotation makes it: upper z_n ... z_{2n-2}, then z_{2n-1};
        // lower z_{n+1} ... z_{2n}, then z_n.
        V minimumSum[G], minimumCompensation[G];
    };

    BANDQR_LANES_TARGET BANDQR_STEP static void forwardStart(Forward& f)
    {
        const V zero = L::broadcast(0.0);
        BANDQR_EACH_GROUP
        {
            f.minimumSum[g] = zero;
            f.minimumCompensation[g] = zero;
        }
    }

    // The last entry of z2, and the lanes' sums.
    BANDQR_LANES_TARGET BANDQR_STEP static void forwardFinish(Forward& f, const BatchTask& task)
    {
        BANDQR_EACH_GROUP
        {
            accumulate(f.minimumSum[g], f.minimumCompensation[g], L::mul(f.carried[g], f.carried[g]));
            L::store(task.minimum2 + g * W, f.minimumSum[g]);
        }
    }

    // Upper B, column 0: row 0 on (z_0, z_n).
    BANDQR_LANES_TARGET BANDQR_STEP static void upperColumn0(Forward& f, const BatchTask& task)
    {
        const V zero = L::broadcast(0.0);
        const V gamma = L::broadcast(task.gamma[0]);
        const V b = L::broadcast(task.b[0]);
        V t[G], head[G];
        BANDQR_EACH_GROUP
        {
            f.mu[g] = L::load(task.mu + g * W);
            f.r[g] = gamma;
            t[g] = f.mu[g];
        }
        rotate(f.r, t, f.c, f.s);
        BANDQR_EACH_GROUP
        {
            head[g] = L::sub(L::mul(f.c[g], b), L::mul(f.s[g], zero));
            f.carried[g] = L::add(L::mul(f.s[g], b), L::mul(f.c[g], zero));
        }
        storeRow(task.buffer, 0, f.r);
        storeRow(task.buffer, 2 * lanes, head);
    }

    // Upper B, column i >= 1: the column-i part of rotation 2i-2, then row
    // 2i-1 on (z_{n+i}, z_{n+i-1}) and row 2i on (z_i, z_{n+i}).
    BANDQR_LANES_TARGET BANDQR_STEP static void upperColumn(Forward& f, const BatchTask& task,
                                                            std::ptrdiff_t i)
    {
        const V zero = L::broadcast(0.0);
        const V delta = L::broadcast(task.delta[i - 1]);
        const V gamma = L::broadcast(task.gamma[i]);
        const V b = L::broadcast(task.b[i]);
        double* column = task.buffer + i * block;
        V superdiagonal[G], fill[G], t[G], head[G];
        BANDQR_EACH_GROUP
        {
            // R(i-1,i) and the fill-in of damping row i-1.
            superdiagonal[g] = L::sub(L::mul(f.c[g], delta), L::mul(f.s[g], zero));
            fill[g] = L::add(L::mul(f.s[g], delta), L::mul(f.c[g], zero));
            t[g] = f.mu[g];
        }
        storeRow(column - block, lanes, superdiagonal);
        rotate(t, fill, f.c, f.s);
        BANDQR_EACH_GROUP
        {
            // Row 2i-1 on (z_{n+i}, z_{n+i-1}) = (0, carried); its second
            // result is z_{n+i-1}, final.
            const V last = L::add(L::mul(f.s[g], zero), L::mul(f.c[g], f.carried[g]));
            accumulate(f.minimumSum[g], f.minimumCompensation[g], L::mul(last, last));
            f.carried[g] = L::sub(L::mul(f.c[g], zero), L::mul(f.s[g], f.carried[g]));
            f.r[g] = gamma;
        }
        rotate(f.r, t, f.c, f.s);
        BANDQR_EACH_GROUP
        {
            head[g] = L::sub(L::mul(f.c[g], b), L::mul(f.s[g], f.carried[g]));
            f.carried[g] = L::add(L::mul(f.s[g], b), L::mul(f.c[g], f.carried[g]));
        }
        storeRow(column, 0, f.r);
        storeRow(column, 2 * lanes, head);
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void lowerStart(Forward& f, const BatchTask& task)
    {
        const V gamma0 = L::broadcast(task.gamma[0]);
        const V b0 = L::broadcast(task.b[0]);
        BANDQR_EACH_GROUP
        {
            f.mu[g] = L::load(task.mu + g * W);
            f.r[g] = gamma0;
            f.carried[g] = b0;
        }
    }

    // Lower B, column i: row 2i on (z_i, z_{n+1+i}), row 2i+1 on
    // (z_i, z_{i+1}), then rotation 2i+1 carried into column i+1.
    BANDQR_LANES_TARGET BANDQR_STEP static void lowerColumn(Forward& f, const BatchTask& task,
                                                            std::ptrdiff_t i)
    {
        const V zero = L::broadcast(0.0);
        double* column = task.buffer + i * block;
        V t[G], head[G];
        BANDQR_EACH_GROUP
        {
            t[g] = f.mu[g];
        }
        rotate(f.r, t, f.c, f.s);
        const V delta = L::broadcast(task.delta[i]);
        const V bNext = L::broadcast(task.b[i + 1]);
        BANDQR_EACH_GROUP
        {
            // Row 2i on (z_i, z_{n+1+i}) = (carried, 0); its second result is
            // z_{n+1+i}, final.
            const V last = L::add(L::mul(f.s[g], f.carried[g]), L::mul(f.c[g], zero));
            accumulate(f.minimumSum[g], f.minimumCompensation[g], L::mul(last, last));
            f.carried[g] = L::sub(L::mul(f.c[g], f.carried[g]), L::mul(f.s[g], zero));
            t[g] = delta;
        }
        rotate(f.r, t, f.c, f.s);
        BANDQR_EACH_GROUP
        {
            head[g] = L::sub(L::mul(f.c[g], f.carried[g]), L::mul(f.s[g], bNext));
            f.carried[g] = L::add(L::mul(f.s[g], f.carried[g]), L::mul(f.c[g], bNext));
        }
        storeRow(column, 0, f.r);
        storeRow(column, 2 * lanes, head);
        if (i < task.n - 1) {
            const V gammaNext = L::broadcast(task.gamma[i + 1]);
            V superdiagonal[G];
            BANDQR_EACH_GROUP
            {
                superdiagonal[g] = L::sub(L::mul(f.c[g], zero), L::mul(f.s[g], gammaNext));
                f.r[g] = L::add(L::mul(f.s[g], zero), L::mul(f.c[g], gammaNext));
            }
            storeRow(column, lanes, superdiagonal);
        }
    }

    // ---------------------------------------------------------------------
    // Backward pass, column i from n-1 down: y_i as substUpper makes it,
    // 1/g_i, the row recurrence of mu^2*||R^-1||_F^2, and the residual
    // entry whose two products are known at i: r_i of an upper B
    // (gamma_i*y_i + delta_i*y_{i+1}), r_{i+1} of a lower one
    // (delta_i*y_i + gamma_{i+1}*y_{i+1}); r_{n-1} or r_n at the start, and
    // r_0 = gamma_0*y_0 - b_0 of a lower B at the end.  y replaces z and 1/g
    // replaces g.
    struct Backward {
        V mu[G], y[G], e[G], traceSum[G];
        V residualSum[G], residualCompensation[G], solutionSum[G], solutionCompensation[G];
        bool anySolution[G];
    };

    // y of the lanes of register g into the solutions asked for.
    BANDQR_LANES_TARGET static void scatter(const BatchTask& task, int g, std::ptrdiff_t i, V y)
    {
        double values[W];
        L::store(values, y);
        for (std::ptrdiff_t l = 0; l < W; ++l) {
            double* destination = task.solution[g * W + l];
            if (destination != nullptr) {
                destination[i] = values[l];
            }
        }
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void backwardStart(Backward& p, const BatchTask& task)
    {
        const std::ptrdiff_t n = task.n;
        const V one = L::broadcast(1.0);
        const V zero = L::broadcast(0.0);
        double* column = task.buffer + (n - 1) * block;
        const V a = L::broadcast(task.lower ? task.delta[n - 1] : task.gamma[n - 1]);
        const V b = L::broadcast(task.b[task.lower ? n : n - 1]);
        BANDQR_EACH_GROUP
        {
            p.anySolution[g] = false;
            for (std::ptrdiff_t l = 0; l < W; ++l) {
                p.anySolution[g] = p.anySolution[g] || task.solution[g * W + l] != nullptr;
            }
            p.mu[g] = L::load(task.mu + g * W);
            const V diagonal = L::load(column + g * W);
            p.y[g] = L::div(L::load(column + 2 * lanes + g * W), diagonal);
            const V inverse = L::div(one, diagonal);
            const V ratio = L::mul(p.mu[g], inverse);
            p.e[g] = L::mul(ratio, ratio);
            p.traceSum[g] = p.e[g];
            const V residual = L::sub(L::mul(a, p.y[g]), b);
            p.residualSum[g] = zero;
            p.residualCompensation[g] = zero;
            p.solutionSum[g] = zero;
            p.solutionCompensation[g] = zero;
            accumulate(p.residualSum[g], p.residualCompensation[g], L::mul(residual, residual));
            accumulate(p.solutionSum[g], p.solutionCompensation[g], L::mul(p.y[g], p.y[g]));
            L::store(column + g * W, inverse);
            L::store(column + 2 * lanes + g * W, p.y[g]);
            if (p.anySolution[g]) {
                scatter(task, g, n - 1, p.y[g]);
            }
        }
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void backwardColumn(Backward& p, const BatchTask& task,
                                                               std::ptrdiff_t i)
    {
        const V one = L::broadcast(1.0);
        double* column = task.buffer + i * block;
        const bool lower = task.lower;
        const V first = L::broadcast(lower ? task.delta[i] : task.gamma[i]);
        const V second = L::broadcast(lower ? task.gamma[i + 1] : task.delta[i]);
        const V b = L::broadcast(task.b[lower ? i + 1 : i]);
        BANDQR_EACH_GROUP
        {
            const V diagonal = L::load(column + g * W);
            const V superdiagonal = L::load(column + lanes + g * W);
            const V z = L::load(column + 2 * lanes + g * W);
            const V yi = L::div(L::sub(z, L::mul(superdiagonal, p.y[g])), diagonal);
            const V inverse = L::div(one, diagonal);
            const V ratio = L::mul(p.mu[g], inverse);
            const V coupling = L::mul(superdiagonal, inverse);
            p.e[g] = L::add(L::mul(ratio, ratio), L::mul(coupling, L::mul(coupling, p.e[g])));
            p.traceSum[g] = L::add(p.traceSum[g], p.e[g]);
            const V residual = L::sub(L::add(L::mul(first, yi), L::mul(second, p.y[g])), b);
            accumulate(p.residualSum[g], p.residualCompensation[g], L::mul(residual, residual));
            accumulate(p.solutionSum[g], p.solutionCompensation[g], L::mul(yi, yi));
            p.y[g] = yi;
            L::store(column + g * W, inverse);
            L::store(column + 2 * lanes + g * W, yi);
            if (p.anySolution[g]) {
                scatter(task, g, i, yi);
            }
        }
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void backwardFinish(Backward& p, const BatchTask& task)
    {
        if (task.lower) {
            const V gamma0 = L::broadcast(task.gamma[0]);
            const V b0 = L::broadcast(task.b[0]);
            BANDQR_EACH_GROUP
            {
                const V residual = L::sub(L::mul(gamma0, p.y[g]), b0);
                accumulate(p.residualSum[g], p.residualCompensation[g], L::mul(residual, residual));
            }
        }
        BANDQR_EACH_GROUP
        {
            L::store(task.residual2 + g * W, p.residualSum[g]);
            L::store(task.solution2 + g * W, p.solutionSum[g]);
            L::store(task.dampedTrace + g * W, p.traceSum[g]);
        }
    }

    // ---------------------------------------------------------------------
    // The w pass: w = R^-T*y by w_0 = y_0*(1/g_0),
    // w_i = (y_i - d_{i-1}*w_{i-1})*(1/g_i), with the reciprocals that the
    // backward pass left in place of g, and the compensated sum of the
    // w_i^2.  Step i reads block i-1 (d) and block i (1/g, y).
    struct WPass {
        V w[G], sum[G], compensation[G];
    };

    BANDQR_LANES_TARGET BANDQR_STEP static void wFirst(WPass& p, const BatchTask& task)
    {
        const V zero = L::broadcast(0.0);
        const double* column = task.buffer;
        BANDQR_EACH_GROUP
        {
            p.w[g] = L::mul(L::load(column + 2 * lanes + g * W), L::load(column + g * W));
            p.sum[g] = zero;
            p.compensation[g] = zero;
            accumulate(p.sum[g], p.compensation[g], L::mul(p.w[g], p.w[g]));
        }
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void wColumn(WPass& p, const BatchTask& task, std::ptrdiff_t i)
    {
        const double* column = task.buffer + i * block;
        BANDQR_EACH_GROUP
        {
            const V superdiagonal = L::load(column - block + lanes + g * W);
            const V yi = L::load(column + 2 * lanes + g * W);
            p.w[g] = L::mul(L::sub(yi, L::mul(superdiagonal, p.w[g])), L::load(column + g * W));
            accumulate(p.sum[g], p.compensation[g], L::mul(p.w[g], p.w[g]));
        }
    }

    BANDQR_LANES_TARGET BANDQR_STEP static void wFinish(const WPass& p, const BatchTask& task)
    {
        BANDQR_EACH_GROUP
        {
            L::store(task.w2 + g * W, p.sum[g]);
        }
    }

    // ---------------------------------------------------------------------
    // One sweep over the n columns: at step i, column i+1 of the w pass of
    // `w`, column i of the forward pass of `f` (which shares the buffer with
    // `w`: the w pass runs a step ahead, so that column i reads, before the
    // forward pass overwrites them, the blocks i and i+1 that column i of
    // the forward pass writes with block i-1), and column n-1-i of the
    // backward pass of `b`, which has a buffer of its own.  The rotations
    // wait on the divider and the square-root unit, the other two passes
    // mostly on memory, so they overlap.
    template <bool Lower, bool HasW, bool HasF, bool HasB>
    BANDQR_LANES_TARGET static void sweepColumns(const BatchTask* w, const BatchTask* f, const BatchTask* b)
    {
        const std::ptrdiff_t n = HasF ? f->n : HasB ? b->n : w->n;
        WPass wPass{};
        Forward forward{};
        Backward backward{};
        if (HasW) {
            wFirst(wPass, *w);
            if (n > 1) {
                wColumn(wPass, *w, 1);
            }
        }
        if (HasF) {
            forwardStart(forward);
            if (Lower) {
                lowerStart(forward, *f);
                lowerColumn(forward, *f, 0);
            } else {
                upperColumn0(forward, *f);
            }
        }
        if (HasB) {
            backwardStart(backward, *b);
        }
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            if (HasW && i + 1 < n) {
                wColumn(wPass, *w, i + 1);
            }
            if (HasF) {
                if (Lower) {
                    lowerColumn(forward, *f, i);
                } else {
                    upperColumn(forward, *f, i);
                }
            }
            if (HasB) {
                backwardColumn(backward, *b, n - 1 - i);
            }
        }
        if (HasF) {
            forwardFinish(forward, *f);
        }
        if (HasB) {
            backwardFinish(backward, *b);
        }
        if (HasW) {
            wFinish(wPass, *w);
        }
    }

    template <bool Lower>
    BANDQR_LANES_TARGET static void sweepFamily(const BatchTask* w, const BatchTask* f, const BatchTask* b)
    {
        const int which = (w != nullptr ? 4 : 0) + (f != nullptr ? 2 : 0) + (b != nullptr ? 1 : 0);
        switch (which) {
        case 1: sweepColumns<Lower, false, false, true>(w, f, b); break;
        case 2: sweepColumns<Lower, false, true, false>(w, f, b); break;
        case 3: sweepColumns<Lower, false, true, true>(w, f, b); break;
        case 4: sweepColumns<Lower, true, false, false>(w, f, b); break;
        case 5: sweepColumns<Lower, true, false, true>(w, f, b); break;
        case 6: sweepColumns<Lower, true, true, false>(w, f, b); break;
        case 7: sweepColumns<Lower, true, true, true>(w, f, b); break;
        default: break;
        }
    }

    // The sweep of SweepPath::sweep.
    BANDQR_LANES_TARGET static void sweep(const BatchTask* w, const BatchTask* f, const BatchTask* b)
    {
        const BatchTask* any = f != nullptr ? f : b != nullptr ? b : w;
        if (any == nullptr) {
            return;
        }
        if (any->lower) {
            sweepFamily<true>(w, f, b);
        } else {
            sweepFamily<false>(w, f, b);
        }
    }
};

}  // namespace
}  // namespace bandqr::detail
