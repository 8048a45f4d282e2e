// SPDX-License-Identifier: BSD-3-Clause
//
// The C++ results that the Python tests compare with bit for bit: the eight
// single-mu kernels and the sweep's scalar reference (solveManyReference,
// the oracle of every SIMD path) on fixed inputs, random and special values
// (zeros of both signs, NaN, infinities, subnormals, huge and tiny numbers).
// Writes one JSON document to standard output:
//
//   {"cases": [{"kind": "factor_upper", "shape": ..., "n": ...,
//               "in": {"gamma": [...], ...}, "out": {"Q": [...], ...}}, ...]}
//
// every double as the hexadecimal string of its bits ("0x3ff0000000000000"),
// every matrix as its column-major data, the solution indices as integers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bandqr/bandqr.h"
#include "solveManyReference.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Vec = std::vector<double>;

// splitmix64: the same inputs on every machine.
std::uint64_t state = 0x9e3779b97f4a7c15ull;
std::uint64_t next()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
double uniform(double low, double high)
{
    return low + (high - low) * (static_cast<double>(next() >> 11) * 0x1p-53);
}

const double specials[] = {0.0,
                           -0.0,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           4.9e-324,
                           -2.2e-310,
                           1e300,
                           -1e300,
                           1e-300,
                           1.0,
                           -1.0};

// Random entries in [-2, 2]; with special, every third one a special value.
Vec values(std::ptrdiff_t count, bool special)
{
    Vec v(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = special && next() % 3 == 0 ? specials[next() % (sizeof specials / sizeof specials[0])]
                                          : uniform(-2.0, 2.0);
    }
    return v;
}

std::string hex(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "\"0x%016llx\"", static_cast<unsigned long long>(bits));
    return text;
}

class Case {
public:
    Case(const char* kind, const char* shape, std::ptrdiff_t n) : kind_(kind), shape_(shape), n_(n) {}
    Case& in(const char* name, const Vec& v) { return add(inputs_, name, v); }
    Case& out(const char* name, const Vec& v) { return add(outputs_, name, v); }
    Case& indices(const std::vector<std::ptrdiff_t>& which)
    {
        std::string list;
        for (std::ptrdiff_t i : which) {
            list += (list.empty() ? "" : ",") + std::to_string(i);
        }
        inputs_ += std::string(inputs_.empty() ? "" : ",") + "\"solutions\":[" + list + "]";
        return *this;
    }
    std::string json() const
    {
        return "{\"kind\":\"" + kind_ + "\",\"shape\":\"" + shape_ + "\",\"n\":" + std::to_string(n_) +
               ",\"in\":{" + inputs_ + "},\"out\":{" + outputs_ + "}}";
    }

private:
    Case& add(std::string& to, const char* name, const Vec& v)
    {
        std::string list;
        for (double x : v) {
            list += (list.empty() ? "" : ",") + hex(x);
        }
        to += std::string(to.empty() ? "" : ",") + "\"" + name + "\":[" + list + "]";
        return *this;
    }
    std::string kind_, shape_;
    std::ptrdiff_t n_;
    std::string inputs_, outputs_;
};

std::vector<std::string> cases;

// The factorization of (gamma, delta, mu), then both products with its
// table and with a table of random numbers that are no rotations.
void factorAndProducts(bool lower, std::ptrdiff_t n, bool special, double mu)
{
    const std::ptrdiff_t extra = lower ? 1 : 0;
    const Vec gamma = values(n, special), delta = values(n - 1 + extra, special);
    Vec Q(static_cast<std::size_t>(2 * (2 * n - 1 + extra))), g(static_cast<std::size_t>(n)),
        d(static_cast<std::size_t>(n - 1));
    (lower ? factorLower : factorUpper)(n, gamma.data(), delta.data(), mu, Q.data(), g.data(), d.data());
    cases.push_back(Case(lower ? "factor_lower" : "factor_upper", lower ? "lower" : "upper", n)
                        .in("gamma", gamma)
                        .in("delta", delta)
                        .in("mu", {mu})
                        .out("Q", Q)
                        .out("g", g)
                        .out("d", d)
                        .json());
    const Vec tables[] = {Q, values(static_cast<std::ptrdiff_t>(Q.size()), special)};
    for (const Vec& table : tables) {
        const Vec x = values(2 * n + extra, special);
        Vec y(x.size()), yt(x.size());
        (lower ? rotateLower : rotateUpper)(n, table.data(), x.data(), y.data());
        (lower ? rotateLowerT : rotateUpperT)(n, table.data(), x.data(), yt.data());
        cases.push_back(Case("rotate", lower ? "lower" : "upper", n)
                            .in("Q", table)
                            .in("x", x)
                            .out("y", y)
                            .out("yt", yt)
                            .json());
    }
}

void substitutions(std::ptrdiff_t n, bool special)
{
    const Vec gamma = values(n, special), delta = values(n - 1, special), b = values(n, special);
    Vec lower(static_cast<std::size_t>(n)), upper(static_cast<std::size_t>(n));
    substLower(n, gamma.data(), delta.data(), b.data(), lower.data());
    substUpper(n, gamma.data(), delta.data(), b.data(), upper.data());
    cases.push_back(Case("subst", "square", n)
                        .in("gamma", gamma)
                        .in("delta", delta)
                        .in("b", b)
                        .out("lower", lower)
                        .out("upper", upper)
                        .json());
}

void sweep(bool lower, std::ptrdiff_t n, const Vec& mu, const std::vector<std::ptrdiff_t>& which,
           double gammaOffset)
{
    const std::ptrdiff_t extra = lower ? 1 : 0;
    Vec gamma = values(n, false), delta = values(n - 1 + extra, false), b = values(n + extra, false);
    for (double& g : gamma) {
        g += gammaOffset;
    }
    if (n > 2) {
        gamma[1] = 0.0;  // a zero on the diagonal: R stays nonsingular for mu > 0
    }
    const auto k = static_cast<std::ptrdiff_t>(mu.size());
    const auto s = static_cast<std::ptrdiff_t>(which.size());
    Vec rho(mu.size()), eta(mu.size()), trace(mu.size()), dEta2(mu.size()), residualTrace(mu.size());
    Vec Y(static_cast<std::size_t>(n * s));
    const SweepOutputs out{rho.data(),   eta.data(),           trace.data(),
                           dEta2.data(), residualTrace.data(), Y.data()};
    solveManyReference(lower, n, gamma.data(), n - 1 + extra > 0 ? delta.data() : nullptr, b.data(), k,
                       mu.data(), s, which.data(), out);
    cases.push_back(Case("tikhonov", lower ? "lower" : "upper", n)
                        .in("gamma", gamma)
                        .in("delta", delta)
                        .in("b", b)
                        .in("mu", mu)
                        .indices(which)
                        .out("X", Y)
                        .out("rho", rho)
                        .out("eta", eta)
                        .out("trace", trace)
                        .out("dEta2", dEta2)
                        .out("residualTrace", residualTrace)
                        .json());
}

}  // namespace

int main()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (bool lower : {false, true}) {
        for (std::ptrdiff_t n : {1, 2, 3, 8, 50}) {
            for (bool special : {false, true}) {
                for (double mu : {0.0, -0.0, 0.7, 1e-300, 1e200, -2.5, nan, inf}) {
                    factorAndProducts(lower, n, special, mu);
                }
            }
        }
        // n = 0: a lower table of no rows and x of one entry.
        const Vec x = {uniform(-1.0, 1.0)};
        cases.push_back(Case("rotate", "lower", 0).in("Q", {}).in("x", x).out("y", x).out("yt", x).json());
    }
    for (std::ptrdiff_t n : {1, 2, 3, 8, 50}) {
        for (bool special : {false, true}) {
            substitutions(n, special);
        }
    }
    // mu of every kind the sweep takes: zero of both signs, tiny (mu^2
    // underflows), huge (mu^2 overflows), ordinary, in no order.
    Vec mu = {0.5, 0.0, 1e-3, -0.0, 1e150, 1e-200, 3.0, 1e-8, 0.5, 20.0};
    for (int j = 0; j < 27; ++j) {
        mu.push_back(std::pow(10.0, uniform(-6.0, 2.0)));
    }
    const auto k = static_cast<std::ptrdiff_t>(mu.size());
    std::vector<std::ptrdiff_t> all, some = {k - 1, 3, 3, 0, 7};
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        all.push_back(j);
    }
    for (bool lower : {false, true}) {
        for (std::ptrdiff_t n : {1, 2, 17, 300}) {
            sweep(lower, n, mu, all, 2.5);
            sweep(lower, n, mu, some, 0.0);
            sweep(lower, n, {0.25}, {}, 2.5);
        }
    }
    std::printf("{\"cases\":[\n");
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::printf("%s%s\n", cases[c].c_str(), c + 1 < cases.size() ? "," : "");
    }
    std::printf("]}\n");
    return 0;
}
