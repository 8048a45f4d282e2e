// SPDX-License-Identifier: BSD-3-Clause
//
// The damped least-squares chain through the embedded MEX host.
//
// For an upper n-by-n and a lower (n+1)-by-n bidiagonal B, and several
// damping values mu, it solves
//
//     minimise ||B*y - b||^2 + mu^2*||y||^2
//
// with the modules as a MATLAB user calls them,
//
//     [Q, g, d] = upperBandFactor(gamma, delta, mu);     % or lowerBandFactor
//     z = upperBandRotateT(Q, [b; zeros(n, 1)]);         % or lowerBandRotateT
//     y = upperBandSubst(g, d, z(1:n));
//
// and compares y and the minimum sum(z(n+1:end).^2) with a long-double
// Householder QR of the dense stacked matrix.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../reference/dampedls.h"
#include "host.h"

namespace {

HostModule load(const char* name)
{
    std::string message;
    HostModule module = hostLoadModule(std::string(BANDQR_MODULE_DIR) + "/" + name + BANDQR_MODULE_SUFFIX,
                                       &message);
    if (module.entry == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", name, message.c_str());
        std::exit(1);
    }
    return module;
}

// Calls a module and returns its outputs' values; any error ends the demo.
std::vector<std::vector<double>> call(const HostModule& module, int nlhs,
                                      const std::vector<const mxArray*>& inputs)
{
    HostCall result = hostCall(module, nlhs, inputs);
    if (result.failed) {
        std::fprintf(stderr, "%s: %s\n", module.path.c_str(), result.message.c_str());
        std::exit(1);
    }
    std::vector<std::vector<double>> values;
    for (const mxArray* a : result.outputs) {
        values.push_back(hostValues(a));
    }
    hostDestroyOutputs(result);
    return values;
}

struct Row {
    double error;      // ||y - y_ref|| / ||y_ref||
    double minimum;    // sum of squares of the trailing entries of Q'*[b; 0]
    double reference;  // the same from the reference
};

Row solve(bool lower, const std::vector<double>& gamma, const std::vector<double>& delta, double mu,
          const std::vector<double>& b)
{
    static const HostModule factor[2] = {load("upperBandFactor"), load("lowerBandFactor")};
    static const HostModule rotateT[2] = {load("upperBandRotateT"), load("lowerBandRotateT")};
    static const HostModule subst = load("upperBandSubst");
    const std::size_t n = gamma.size();

    mxArray* gammaArray = hostCreateMatrix(n, 1, gamma);
    mxArray* deltaArray = hostCreateMatrix(delta.size(), 1, delta);
    mxArray* muArray = hostCreateMatrix(1, 1, {mu});
    auto qr = call(factor[lower], 3, {gammaArray, deltaArray, muArray});

    std::vector<double> stacked(b);
    stacked.resize(b.size() + n, 0.0);
    mxArray* Q = hostCreateMatrix(qr[0].size() / 2, 2, qr[0]);
    mxArray* x = hostCreateMatrix(stacked.size(), 1, stacked);
    const std::vector<double> z = call(rotateT[lower], 1, {Q, x})[0];

    mxArray* g = hostCreateMatrix(n, 1, qr[1]);
    mxArray* d = hostCreateMatrix(n - 1, 1, qr[2]);
    mxArray* head = hostCreateMatrix(n, 1, std::vector<double>(z.begin(), z.begin() + long(n)));
    const std::vector<double> y = call(subst, 1, {g, d, head})[0];
    for (mxArray* a : {gammaArray, deltaArray, muArray, Q, x, g, d, head}) {
        hostDestroyArray(a);
    }

    const DampedSolution ref = dampedLeastSquares(lower, gamma, delta, mu, b);
    long double diff = 0, size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        diff += (y[i] - ref.y[i]) * (y[i] - ref.y[i]);
        size += ref.y[i] * ref.y[i];
    }
    double minimum = 0;
    for (std::size_t i = n; i < z.size(); ++i) {
        minimum += z[i] * z[i];
    }
    return {double(std::sqrt(diff / size)), minimum, double(ref.minimum)};
}

}  // namespace

int main()
{
    const std::size_t n = 200;
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> entry(0.5, 2.0);
    std::normal_distribution<double> noise(0.0, 1.0);

    std::printf("Damped least squares  min ||B*y - b||^2 + mu^2*||y||^2,  n = %zu\n", n);
    std::printf("chain: factor -> rotateT on [b; 0] -> upperBandSubst; reference: long-double\n");
    std::printf("Householder QR of the dense [B; mu*I]\n\n");
    std::printf("%-28s %8s %14s %22s %22s\n", "B", "mu", "rel. error y", "minimum (chain)",
                "minimum (reference)");

    for (bool lower : {false, true}) {
        std::vector<double> gamma(n), delta(lower ? n : n - 1), b(lower ? n + 1 : n);
        for (double& v : gamma)
            v = entry(random);
        for (double& v : delta)
            v = entry(random);
        for (double& v : b)
            v = noise(random);
        for (double mu : {0.0, 1e-3, 1e-1, 1.0, 10.0}) {
            const Row row = solve(lower, gamma, delta, mu, b);
            std::printf("%-28s %8.0e %14.2e %22.15e %22.15e\n",
                        lower ? "lower bidiagonal (n+1)-by-n" : "upper bidiagonal n-by-n", mu, row.error,
                        row.minimum, row.reference);
        }
    }
    return 0;
}
