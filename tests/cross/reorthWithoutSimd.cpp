// SPDX-License-Identifier: BSD-3-Clause
//
// Gram-Schmidt on a processor without x86's SIMD (built for arm64 and run
// under qemu by .ci/cross): every inner product, w and norm bit for bit the
// plain loops', on one thread and on three, around the chunks' edges.
#include "reorthPaths.h"
#include "reorthReference.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
using Vec = std::vector<double>;
// Compares bits, so +0 and -0 count as different, which == would miss. Two NaNs count as equal
// whatever their sign and payload.
static bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, 8) == 0;
}
int main()
{
    using namespace bandqr;
    const detail::ReorthPath* p[4];
    const int count = detail::availableReorthPaths(p, 4);
    std::printf("paths: %d (%s), chosen %s\n", count, p[count - 1]->name, detail::reorthPath().name);
    std::mt19937_64 r(5);
    std::uniform_real_distribution<double> u(-1, 1);
    long bad = 0, checked = 0;
    // The lengths sit around the edges: 9 is one group of eight rows plus one, 4095 is one row
    // short of a chunk, and 8195 is two full chunks and three rows.
    for (std::size_t n : {std::size_t(1), std::size_t(9), dotChunk - 1, 2 * dotChunk + 3}) {
        // The blocks [0,3), [4,4) and [6,11) hold 3 + 0 + 5 = 8 columns, hence the eight entries
        // of h. The middle block is empty, and ld exceeds n so that a mix-up of stride and length
        // shows.
        const std::size_t ld = n + 2, first[] = {0, 4, 6}, last[] = {3, 4, 11};
        Vec Q(ld * 11), w0(n);
        for (auto& x : Q)
            x = u(r);
        // w0 is half the sum of columns 0 to 2 plus noise below 1e-9, so it lies almost wholly in
        // the span of S. The columns are random and not normalised: the test is of equal
        // arithmetic, not of an orthogonal result.
        for (std::size_t i = 0; i < n; ++i) {
            w0[i] = 1e-9 * u(r);
            for (std::size_t c = 0; c < 3; ++c)
                w0[i] = w0[i] + Q[c * ld + i] * 0.5;
        }
        Vec wr = w0, hr(8);
        double ar = 0;
        const int passes = reference::reorthogonalise(wr.data(), n, Q.data(), ld, first, last, 3,
                                                      reference::twoNorm(w0.data(), n), &ar, hr.data());
        for (int k = 0; k < count; ++k)
            for (int threads : {1, 3}) {
                // The call overwrites w, so each path and thread count starts from a new copy of
                // w0.
                Vec w = w0, h(8);
                double a = 0;
                const int q = detail::reorthogonaliseOn(*p[k], threads, w.data(), n, Q.data(), ld, first,
                                                        last, 3, detail::twoNormOn(*p[k], w0.data(), n), &a,
                                                        h.data());
                bad += q != passes || !same(a, ar);
                for (std::size_t i = 0; i < n; ++i)
                    bad += !same(w[i], wr[i]);
                for (std::size_t c = 0; c < 8; ++c)
                    bad += !same(h[c], hr[c]);
                // n entries of w, eight of h, the pass count and the norm: n + 10.
                checked += long(n) + 10;
            }
    }
    // The squares of 1e-200 underflow and those of 1e200 overflow, so twoNorm has to scale. The
    // third row holds an infinity and a NaN, where the NaN must win; the last has a subnormal and
    // both zeros.
    const double extremes[][3] = {
        {1e-200, 1e-200, 0.0}, {1e200, -1e200, 3.0}, {1.0, INFINITY, NAN}, {4e-320, 0.0, -0.0}};
    for (const auto& x : extremes)
        for (int k = 0; k < count; ++k) {
            bad += !same(detail::twoNormOn(*p[k], x, 3), reference::twoNorm(x, 3));
            ++checked;
        }
    std::printf("%ld values checked, %ld differ\n", checked, bad);
    return bad == 0 ? 0 : 1;
}
