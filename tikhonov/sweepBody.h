// The three passes of a batch, written once for any lane type.
//
// A path's source file includes this after defining BANDQR_LANES_TARGET (the
// target its functions are compiled for, empty for baseline code) and runs
// Batch<Lanes, groups>::run.  Everything here has internal linkage, so every
// path compiles its own copy for its own target.
//
// A batch holds groups*width lanes: `groups` registers of mu are in flight
// at once, and every step below is done for all of them before the next
// step starts, so the chains of the registers, independent of each other,
// overlap in the divider and the square-root unit instead of waiting on
// their own latency.
//
// Each lane does, operation for operation, what the single-mu kernels do
// (factor/factorUpper.cpp, factor/factorLower.cpp with rotation/rotation.h,
// products/sweep.h, subst/substUpper.cpp), and what the plain reference
// solveManyReference.cpp does for the sums: the order of operations there is
// the contract, and a lane's branches are masks here.
#include <cstddef>

#include "batch.h"

#ifndef BANDQR_LANES_TARGET
#define BANDQR_LANES_TARGET
#endif

namespace {

template <class L, int G>
struct Batch {
    using V = typename L::V;
    using Mask = typename L::Mask;
    static constexpr std::ptrdiff_t W = L::width;
    static constexpr std::ptrdiff_t lanes = W * G;
    static constexpr std::ptrdiff_t block = 3 * lanes;  // buffer doubles per column

    // makeRotation on every lane of G registers: (p, q) -> (r, 0) and (c, s).
    // The general case is computed on every lane and the zero-or-NaN cases
    // selected over it, as makeRotationInline's jumps would choose.
    BANDQR_LANES_TARGET static void rotate(V p[G], const V q[G], V c[G], V s[G])
    {
        const V one = L::broadcast(1.0);
        const V zero = L::broadcast(0.0);
        V ap[G], aq[G], t[G], reciprocal[G];
        for (int g = 0; g < G; ++g) {
            ap[g] = L::abs(p[g]);
            aq[g] = L::abs(q[g]);
        }
        for (int g = 0; g < G; ++g) {
            t[g] = L::negatedRatio(p[g], q[g], ap[g], aq[g]);
        }
        for (int g = 0; g < G; ++g) {
            reciprocal[g] = L::div(one, L::sqrt(L::add(L::mul(t[g], t[g]), one)));
        }
        for (int g = 0; g < G; ++g) {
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
    BANDQR_LANES_TARGET static void accumulate(V& sum, V& compensation, V x)
    {
        const V y = L::sub(x, compensation);
        const V t = L::add(sum, y);
        compensation = L::sub(L::sub(t, sum), y);
        sum = t;
    }

    BANDQR_LANES_TARGET static void storeRow(double* column, std::ptrdiff_t offset, const V v[G])
    {
        for (int g = 0; g < G; ++g) {
            L::store(column + offset + g * W, v[g]);
        }
    }

    // Upper B: the rows of factorUpper, and those of rotateUpperT on [b; 0]
    // as each rotation is made: row 0 on (z_0, z_n), row 2i-1 on
    // (z_{n+i}, z_{n+i-1}), row 2i on (z_i, z_{n+i}).  `damping` is the entry
    // z_{n+i} of the damping row the next rotation meets.
    BANDQR_LANES_TARGET static void forwardUpper(const BatchTask& task)
    {
        const std::ptrdiff_t n = task.n;
        const V zero = L::broadcast(0.0);
        V mu[G], c[G], s[G], r[G], t[G], fill[G], damping[G], head[G];
        for (int g = 0; g < G; ++g) {
            mu[g] = L::load(task.mu + g * W);
        }
        double* column = task.buffer;
        {
            const V gamma = L::broadcast(task.gamma[0]);
            const V b = L::broadcast(task.b[0]);
            for (int g = 0; g < G; ++g) {
                r[g] = gamma;
                t[g] = mu[g];
            }
            rotate(r, t, c, s);
            for (int g = 0; g < G; ++g) {
                head[g] = L::sub(L::mul(c[g], b), L::mul(s[g], zero));
                damping[g] = L::add(L::mul(s[g], b), L::mul(c[g], zero));
            }
            storeRow(column, 0, r);
            storeRow(column, 2 * lanes, head);
        }
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            const V delta = L::broadcast(task.delta[i - 1]);
            const V gamma = L::broadcast(task.gamma[i]);
            const V b = L::broadcast(task.b[i]);
            V superdiagonal[G];
            // Column i of rotation 2i-2: R(i-1,i) and the fill-in of damping
            // row i-1.
            for (int g = 0; g < G; ++g) {
                superdiagonal[g] = L::sub(L::mul(c[g], delta), L::mul(s[g], zero));
                fill[g] = L::add(L::mul(s[g], delta), L::mul(c[g], zero));
                t[g] = mu[g];
            }
            storeRow(column, lanes, superdiagonal);
            column += block;
            rotate(t, fill, c, s);
            for (int g = 0; g < G; ++g) {
                // Row 2i-1 on (z_{n+i}, z_{n+i-1}) = (0, damping); the second
                // result is final and not needed.
                damping[g] = L::sub(L::mul(c[g], zero), L::mul(s[g], damping[g]));
                r[g] = gamma;
            }
            rotate(r, t, c, s);
            for (int g = 0; g < G; ++g) {
                head[g] = L::sub(L::mul(c[g], b), L::mul(s[g], damping[g]));
                damping[g] = L::add(L::mul(s[g], b), L::mul(c[g], damping[g]));
            }
            storeRow(column, 0, r);
            storeRow(column, 2 * lanes, head);
        }
    }

    // Lower B: the rows of factorLower, and those of rotateLowerT on [b; 0]:
    // row 2i on (z_i, z_{n+1+i}), row 2i+1 on (z_i, z_{i+1}).  `carried` is
    // z_i, the entry the next rotations meet.
    BANDQR_LANES_TARGET static void forwardLower(const BatchTask& task)
    {
        const std::ptrdiff_t n = task.n;
        const V zero = L::broadcast(0.0);
        V mu[G], c[G], s[G], r[G], t[G], carried[G], head[G];
        const V gamma0 = L::broadcast(task.gamma[0]);
        const V b0 = L::broadcast(task.b[0]);
        for (int g = 0; g < G; ++g) {
            mu[g] = L::load(task.mu + g * W);
            r[g] = gamma0;
            carried[g] = b0;
        }
        double* column = task.buffer;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            for (int g = 0; g < G; ++g) {
                t[g] = mu[g];
            }
            rotate(r, t, c, s);
            const V delta = L::broadcast(task.delta[i]);
            const V bNext = L::broadcast(task.b[i + 1]);
            for (int g = 0; g < G; ++g) {
                // Row 2i on (z_i, z_{n+1+i}) = (carried, 0); its second result
                // is final and not needed.
                carried[g] = L::sub(L::mul(c[g], carried[g]), L::mul(s[g], zero));
                t[g] = delta;
            }
            rotate(r, t, c, s);
            for (int g = 0; g < G; ++g) {
                head[g] = L::sub(L::mul(c[g], carried[g]), L::mul(s[g], bNext));
                carried[g] = L::add(L::mul(s[g], carried[g]), L::mul(c[g], bNext));
            }
            storeRow(column, 0, r);
            storeRow(column, 2 * lanes, head);
            if (i < n - 1) {
                // Rotation 2i+1 carried into column i+1.
                const V gammaNext = L::broadcast(task.gamma[i + 1]);
                V superdiagonal[G];
                for (int g = 0; g < G; ++g) {
                    superdiagonal[g] = L::sub(L::mul(c[g], zero), L::mul(s[g], gammaNext));
                    r[g] = L::add(L::mul(s[g], zero), L::mul(c[g], gammaNext));
                }
                storeRow(column, lanes, superdiagonal);
            }
            column += block;
        }
    }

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

    BANDQR_LANES_TARGET static void backward(const BatchTask& task)
    {
        const std::ptrdiff_t n = task.n;
        const bool lower = task.lower;
        const V one = L::broadcast(1.0);
        const V zero = L::broadcast(0.0);
        bool anySolution[G];
        for (int g = 0; g < G; ++g) {
            anySolution[g] = false;
            for (std::ptrdiff_t l = 0; l < W; ++l) {
                anySolution[g] = anySolution[g] || task.solution[g * W + l] != nullptr;
            }
        }
        V mu[G], y[G], e[G], traceSum[G];
        V residualSum[G], residualCompensation[G], solutionSum[G], solutionCompensation[G];
        double* column = task.buffer + (n - 1) * block;
        {
            // Row n-1 of R: y_{n-1} = z_{n-1}/g_{n-1}, and the last residual
            // entry: r_{n-1} of an upper B, r_n of a lower one.
            const V a = L::broadcast(lower ? task.delta[n - 1] : task.gamma[n - 1]);
            const V b = L::broadcast(task.b[lower ? n : n - 1]);
            for (int g = 0; g < G; ++g) {
                mu[g] = L::load(task.mu + g * W);
                const V diagonal = L::load(column + g * W);
                y[g] = L::div(L::load(column + 2 * lanes + g * W), diagonal);
                const V inverse = L::div(one, diagonal);
                const V ratio = L::mul(mu[g], inverse);
                e[g] = L::mul(ratio, ratio);
                traceSum[g] = e[g];
                const V residual = L::sub(L::mul(a, y[g]), b);
                residualSum[g] = zero;
                residualCompensation[g] = zero;
                solutionSum[g] = zero;
                solutionCompensation[g] = zero;
                accumulate(residualSum[g], residualCompensation[g], L::mul(residual, residual));
                accumulate(solutionSum[g], solutionCompensation[g], L::mul(y[g], y[g]));
                L::store(column + g * W, inverse);
                L::store(column + 2 * lanes + g * W, y[g]);
                if (anySolution[g]) {
                    scatter(task, g, n - 1, y[g]);
                }
            }
        }
        for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
            column -= block;
            // The residual entry whose two products are known now: r_i of an
            // upper B (gamma_i*y_i + delta_i*y_{i+1}), r_{i+1} of a lower one
            // (delta_i*y_i + gamma_{i+1}*y_{i+1}).
            const V first = L::broadcast(lower ? task.delta[i] : task.gamma[i]);
            const V second = L::broadcast(lower ? task.gamma[i + 1] : task.delta[i]);
            const V b = L::broadcast(task.b[lower ? i + 1 : i]);
            for (int g = 0; g < G; ++g) {
                const V diagonal = L::load(column + g * W);
                const V superdiagonal = L::load(column + lanes + g * W);
                const V z = L::load(column + 2 * lanes + g * W);
                const V yi = L::div(L::sub(z, L::mul(superdiagonal, y[g])), diagonal);
                const V inverse = L::div(one, diagonal);
                const V ratio = L::mul(mu[g], inverse);
                const V coupling = L::mul(superdiagonal, inverse);
                e[g] = L::add(L::mul(ratio, ratio), L::mul(coupling, L::mul(coupling, e[g])));
                traceSum[g] = L::add(traceSum[g], e[g]);
                const V residual = L::sub(L::add(L::mul(first, yi), L::mul(second, y[g])), b);
                accumulate(residualSum[g], residualCompensation[g], L::mul(residual, residual));
                accumulate(solutionSum[g], solutionCompensation[g], L::mul(yi, yi));
                y[g] = yi;
                L::store(column + g * W, inverse);
                L::store(column + 2 * lanes + g * W, yi);
                if (anySolution[g]) {
                    scatter(task, g, i, yi);
                }
            }
        }
        if (lower) {
            // r_0 = gamma_0*y_0 - b_0.
            const V gamma0 = L::broadcast(task.gamma[0]);
            const V b0 = L::broadcast(task.b[0]);
            for (int g = 0; g < G; ++g) {
                const V residual = L::sub(L::mul(gamma0, y[g]), b0);
                accumulate(residualSum[g], residualCompensation[g], L::mul(residual, residual));
            }
        }
        for (int g = 0; g < G; ++g) {
            L::store(task.residual2 + g * W, residualSum[g]);
            L::store(task.solution2 + g * W, solutionSum[g]);
            L::store(task.dampedTrace + g * W, traceSum[g]);
        }
    }

    // w = R^-T*y: w_0 = y_0/g_0, w_i = (y_i - d_{i-1}*w_{i-1})/g_i, with the
    // reciprocals that the backward pass left in place of g.
    BANDQR_LANES_TARGET static void forwardW(const BatchTask& task)
    {
        const std::ptrdiff_t n = task.n;
        const V zero = L::broadcast(0.0);
        V w[G], sum[G], compensation[G];
        const double* column = task.buffer;
        for (int g = 0; g < G; ++g) {
            w[g] = L::mul(L::load(column + 2 * lanes + g * W), L::load(column + g * W));
            sum[g] = zero;
            compensation[g] = zero;
            accumulate(sum[g], compensation[g], L::mul(w[g], w[g]));
        }
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            const double* previous = column;
            column += block;
            for (int g = 0; g < G; ++g) {
                const V superdiagonal = L::load(previous + lanes + g * W);
                const V yi = L::load(column + 2 * lanes + g * W);
                w[g] = L::mul(L::sub(yi, L::mul(superdiagonal, w[g])), L::load(column + g * W));
                accumulate(sum[g], compensation[g], L::mul(w[g], w[g]));
            }
        }
        for (int g = 0; g < G; ++g) {
            L::store(task.w2 + g * W, sum[g]);
        }
    }

    BANDQR_LANES_TARGET static void run(const BatchTask& task)
    {
        if (task.lower) {
            forwardLower(task);
        } else {
            forwardUpper(task);
        }
        backward(task);
        forwardW(task);
    }
};

}  // namespace
