// SPDX-License-Identifier: BSD-3-Clause
//
// The two loops of a Gram-Schmidt pass, written once for any lane type: the
// inner products of one chunk of rows with several columns at once, and the
// update of a range of rows.
//
// A path's source file includes this after lanes.h, with
// BANDQR_LANES_TARGET defined (the target its functions are compiled for,
// empty for baseline code), and fills a ReorthPath with
// ReorthBody<Lanes, G>::dots and ::update.  Everything here has internal
// linkage, so that every path compiles its own copy for its own target.
//
// Each lane does what the plain loops do, operation for operation, in the
// order reorthogonalise.h states:
//   - dots: a column's eight partial sums p_0..p_7 of the chunk are 8/width
//     registers (p_l in lane l mod width of register l / width), each row
//     added to its own partial sum in ascending row order; rows past the
//     last whole eight are added one by one to theirs; the eight are summed
//     in the stated tree.  G columns share each load of w, so a chunk of w
//     (32 KiB) is read from the first level of cache, and every column of Q
//     streams once.
//   - update: the rows in blocks of updateBlock, whose t stays in the first
//     level of cache while the columns of Q stream past it, column after
//     column in order (four at a time, t in a register meanwhile).
#include <cstddef>

#include "reorthPaths.h"

#ifndef BANDQR_LANES_TARGET
#define BANDQR_LANES_TARGET
#endif

#if defined(__GNUC__) || defined(__clang__)
#define BANDQR_REORTH_UNROLL _Pragma("GCC unroll 16")
#define BANDQR_REORTH_INLINE __attribute__((always_inline)) inline
#else
#define BANDQR_REORTH_UNROLL
#define BANDQR_REORTH_INLINE __forceinline
#endif

namespace {

// Rows of one block of the update: its t takes 16 KiB.
constexpr std::size_t updateBlock = 2048;

template <class L, int G> struct ReorthBody {
    using V = typename L::V;
    // Registers of one column's eight partial sums.
    static constexpr int R = 8 / L::width;

    // Chunk sums of G columns over `rows` rows (at most dotChunk), from row
    // `offset` of w and of each column.
    BANDQR_LANES_TARGET BANDQR_REORTH_INLINE static void
    group(const double* w, std::size_t offset, std::size_t rows, const double* const* columns, double* out)
    {
        V p[G][R];
        const double* q[G];
        BANDQR_REORTH_UNROLL for (int g = 0; g < G; ++g)
        {
            q[g] = columns[g] + offset;
            BANDQR_REORTH_UNROLL for (int r = 0; r < R; ++r)
            {
                p[g][r] = L::broadcast(0.0);
            }
        }
        const double* x = w + offset;
        const std::size_t whole = rows - rows % 8;
        for (std::size_t i = 0; i < whole; i += 8) {
            BANDQR_REORTH_UNROLL for (int r = 0; r < R; ++r)
            {
                const V y = L::load(x + i + r * L::width);
                BANDQR_REORTH_UNROLL for (int g = 0; g < G; ++g)
                {
                    p[g][r] = L::add(p[g][r], L::mul(L::load(q[g] + i + r * L::width), y));
                }
            }
        }
        BANDQR_REORTH_UNROLL for (int g = 0; g < G; ++g)
        {
            double s[8];
            BANDQR_REORTH_UNROLL for (int r = 0; r < R; ++r)
            {
                L::store(s + r * L::width, p[g][r]);
            }
            for (std::size_t i = whole; i < rows; ++i) {
                s[i % 8] = s[i % 8] + q[g][i] * x[i];
            }
            out[g] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
        }
    }

    BANDQR_LANES_TARGET static void dots(const double* w, std::size_t offset, std::size_t rows,
                                         const double* const* columns, std::size_t count, double* out)
    {
        std::size_t c = 0;
        for (; c + G <= count; c += G) {
            group(w, offset, rows, columns + c, out + c);
        }
        for (; c < count; ++c) {
            ReorthBody<L, 1>::group(w, offset, rows, columns + c, out + c);
        }
    }

    // t(i) for the rows [from, from + rows) of one block: in lanes, then
    // the rows past the last whole register one by one.
    BANDQR_LANES_TARGET BANDQR_REORTH_INLINE static void block(double* w, std::size_t from, std::size_t rows,
                                                               const double* const* columns, const double* h,
                                                               std::size_t count, double* t)
    {
        const std::size_t whole = rows - rows % L::width;
        {
            const double* q = columns[0] + from;
            const V h0 = L::broadcast(h[0]);
            for (std::size_t i = 0; i < whole; i += L::width) {
                L::store(t + i, L::mul(L::load(q + i), h0));
            }
            for (std::size_t i = whole; i < rows; ++i) {
                t[i] = q[i] * h[0];
            }
        }
        std::size_t c = 1;
        for (; c + 4 <= count; c += 4) {
            const double* q0 = columns[c] + from;
            const double* q1 = columns[c + 1] + from;
            const double* q2 = columns[c + 2] + from;
            const double* q3 = columns[c + 3] + from;
            const V h0 = L::broadcast(h[c]);
            const V h1 = L::broadcast(h[c + 1]);
            const V h2 = L::broadcast(h[c + 2]);
            const V h3 = L::broadcast(h[c + 3]);
            for (std::size_t i = 0; i < whole; i += L::width) {
                V s = L::load(t + i);
                s = L::add(s, L::mul(L::load(q0 + i), h0));
                s = L::add(s, L::mul(L::load(q1 + i), h1));
                s = L::add(s, L::mul(L::load(q2 + i), h2));
                s = L::add(s, L::mul(L::load(q3 + i), h3));
                L::store(t + i, s);
            }
            for (std::size_t i = whole; i < rows; ++i) {
                double s = t[i];
                s = s + q0[i] * h[c];
                s = s + q1[i] * h[c + 1];
                s = s + q2[i] * h[c + 2];
                s = s + q3[i] * h[c + 3];
                t[i] = s;
            }
        }
        for (; c < count; ++c) {
            const double* q = columns[c] + from;
            const V hc = L::broadcast(h[c]);
            for (std::size_t i = 0; i < whole; i += L::width) {
                L::store(t + i, L::add(L::load(t + i), L::mul(L::load(q + i), hc)));
            }
            for (std::size_t i = whole; i < rows; ++i) {
                t[i] = t[i] + q[i] * h[c];
            }
        }
        double* x = w + from;
        for (std::size_t i = 0; i < whole; i += L::width) {
            L::store(x + i, L::sub(L::load(x + i), L::load(t + i)));
        }
        for (std::size_t i = whole; i < rows; ++i) {
            x[i] = x[i] - t[i];
        }
    }

    BANDQR_LANES_TARGET static void update(double* w, std::size_t from, std::size_t to,
                                           const double* const* columns, const double* h, std::size_t count)
    {
        alignas(64) double t[updateBlock];
        for (std::size_t start = from; start < to; start += updateBlock) {
            const std::size_t rows = to - start < updateBlock ? to - start : updateBlock;
            block(w, start, rows, columns, h, count, t);
        }
    }
};

}  // namespace
