// SPDX-License-Identifier: BSD-3-Clause

#include "golubKahan.h"

#include <cmath>

namespace {

// A: a Gaussian blur of half-width w on m points, A(i,j) = exp(-((i-j)/h)^2)
// for |i-j| <= w, truncated at the ends.  It is symmetric, so A' = A.
const std::ptrdiff_t halfWidth = 6;

void blur(std::ptrdiff_t m, const std::vector<double>& weight, const std::vector<double>& x,
          std::vector<double>& y)
{
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        double sum = 0.0;
        for (std::ptrdiff_t j = i - halfWidth; j <= i + halfWidth; ++j) {
            if (j >= 0 && j < m) {
                sum += weight[std::size_t(j - i + halfWidth)] * x[std::size_t(j)];
            }
        }
        y[std::size_t(i)] = sum;
    }
}

// x <- x/||x||; returns ||x||.
double normalise(std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x) {
        sum += v * v;
    }
    const double norm = std::sqrt(sum);
    for (double& v : x) {
        v /= norm;
    }
    return norm;
}

}  // namespace

void golubKahan(std::ptrdiff_t k, std::ptrdiff_t m, std::vector<double>& gamma, std::vector<double>& delta)
{
    std::vector<double> weight(2 * halfWidth + 1);
    for (std::ptrdiff_t j = -halfWidth; j <= halfWidth; ++j) {
        const double r = double(j) / 3.0;
        weight[std::size_t(j + halfWidth)] = std::exp(-r * r);
    }
    const std::size_t size = std::size_t(m);
    std::vector<double> u(size), v(size), w(size);
    // b: a smooth signal with a little deterministic "noise".
    for (std::size_t i = 0; i < size; ++i) {
        const double x = double(i) / double(m);
        u[i] = std::sin(3.0 * x) + x * x + 1e-3 * std::sin(977.0 * double(i));
    }
    normalise(u);
    blur(m, weight, u, v);
    double alpha = normalise(v);

    gamma.assign(std::size_t(k), 0.0);
    delta.assign(std::size_t(k), 0.0);
    for (std::ptrdiff_t i = 0; i < k; ++i) {
        gamma[std::size_t(i)] = alpha;
        blur(m, weight, v, w);
        for (std::size_t j = 0; j < size; ++j) {
            u[j] = w[j] - alpha * u[j];
        }
        const double beta = normalise(u);
        delta[std::size_t(i)] = beta;
        blur(m, weight, u, w);
        for (std::size_t j = 0; j < size; ++j) {
            v[j] = w[j] - beta * v[j];
        }
        alpha = normalise(v);
    }
}
