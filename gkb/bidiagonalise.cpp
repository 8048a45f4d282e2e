// SPDX-License-Identifier: BSD-3-Clause
//
// The Golub-Kahan driver of bidiagonalise.h: its state, its two half-steps
// (the answer to A'*u(j) gives v(j), the answer to A*v(j) gives u(j+1)), the
// partial reorthogonalisation's bounds and the completion of U.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include "bidiagonalise.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "reorthogonalise.h"

namespace bandqr {

namespace {

// The state: a header of scalars, then alpha (kmax), beta (kmax), omega
// (kmax + 1: the bounds of u(j) against u(1..j-1), 0 at j), nu (kmax + 1:
// those of v(j-1)) and room for the inner products h of a pass (kmax + 1).
enum Field : std::size_t {
    fieldMark,       // stateMark: a state of this driver
    fieldM,          // rows of A
    fieldN,          // columns of A
    fieldKmax,       // the most steps
    fieldK,          // the steps asked for (Inf allowed)
    fieldFullSteps,  // steps j <= fullSteps orthogonalise in full
    fieldPartial,    // 1: the bounds are kept, the other steps partial
    fieldKeepU,      // 1: U holds every column
    fieldRequest,    // the pending request, or bidiagonaliseDone
    fieldJ,          // the step under way (1-based)
    fieldSteps,      // the steps done
    fieldStop,       // why the run ended (while it runs: bidiagonaliseStopK)
    fieldBeta1,
    fieldNormB,  // ||B||_F so far
    fieldNormA,  // max(alpha(i), hypot(alpha(i), beta(i)))
    fieldForce,  // 1: the next vector is orthogonalised too
    fieldNegligible,
    fieldInner,
    fieldReorthogonalised,
    fieldHeader
};

constexpr double stateMark = 1957.0;  // a value that a state of zeros lacks
constexpr double eps = DBL_EPSILON;
constexpr double sqrtEps = 0x1p-26;           // sqrt(eps)
constexpr double epsThreeQuarters = 0x1p-39;  // eps^(3/4)

double* alphaOf(double* s)
{
    return s + fieldHeader;
}
double* betaOf(double* s)
{
    return s + fieldHeader + static_cast<std::size_t>(s[fieldKmax]);
}
double* omegaOf(double* s)
{
    return s + fieldHeader + 2 * static_cast<std::size_t>(s[fieldKmax]);
}
double* nuOf(double* s)
{
    return s + fieldHeader + 3 * static_cast<std::size_t>(s[fieldKmax]) + 1;
}
double* hOf(double* s)
{
    return s + fieldHeader + 4 * static_cast<std::size_t>(s[fieldKmax]) + 2;
}

std::size_t sizeAt(const double* s, Field f)
{
    return static_cast<std::size_t>(s[f]);
}

// ||x||: twoNorm, and where every square underflowed (a sum of 0 from a
// nonzero x), twoNorm of x scaled by a power of two (exact both ways: the
// entries are far below 1, scaled up and back).
double normOf(double* x, std::size_t n)
{
    const double norm = twoNorm(x, n);
    if (norm != 0) {
        return norm;
    }
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::fmax(largest, std::fabs(x[i]));
    }
    if (largest == 0) {
        return 0;
    }
    int exponent = 0;
    std::frexp(largest, &exponent);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::ldexp(x[i], -exponent);
    }
    const double scaled = twoNorm(x, n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::ldexp(x[i], exponent);
    }
    return std::ldexp(scaled, exponent);
}

void finish(double* s, int stop, double negligible)
{
    s[fieldStop] = stop;
    s[fieldNegligible] = negligible;
    s[fieldRequest] = bidiagonaliseDone;
}

// Classical Gram-Schmidt of w (rows entries, of norm normW) against the
// blocks [first, last) of Q, a second pass where the first left less than
// 1/sqrt(2) of it ("twice is enough"), as reorthogonalise does but with
// normOf for the norms (a vector whose squares all underflow keeps its
// norm); returns the passes, *normAfter the new norm.
int orthogonalise(double* w, std::size_t rows, const double* Q, const std::size_t* first,
                  const std::size_t* last, std::size_t blocks, double normW, double* normAfter, double* h)
{
    projectOut(w, rows, Q, rows, first, last, blocks, h);
    double after = normOf(w, rows);
    int passes = 1;
    if (!(after >= normW / std::sqrt(2.0))) {
        projectOut(w, rows, Q, rows, first, last, blocks, h);
        after = normOf(w, rows);
        passes = 2;
    }
    *normAfter = after;
    return passes;
}

// The partial reorthogonalisation of w (rows entries, norm *normW) against
// the earlier columns of Q whose inner products with w/(*normW) bound[0..L)
// bounds: where a bound passes sqrt(eps) or *force is set, against the
// columns whose bound passes eps^(3/4).  *force comes back set where a bound
// passed sqrt(eps): the next vector of the other basis, which the
// recurrence hands the loss of the previous vector of its own, is
// orthogonalised too.  What is left of an inner product: the rounding of
// the passes, sqrt(rows)*eps*(norm before)/(norm after), and sqrt(eps)
// times the norm of the bounds removed (Q is only semi-orthogonal:
// removing h = Q_S'*w leaves (I - Q'*Q)*h).  Returns the inner products
// taken, each pass counted.
std::size_t reorthogonaliseIfLost(double* w, std::size_t rows, const double* Q, double* bound, std::size_t L,
                                  double* force, double* normW, double* h)
{
    if (L == 0) {
        return 0;
    }
    bool lost = false;
    for (std::size_t i = 0; i < L; ++i) {
        lost = lost || bound[i] > sqrtEps;
    }
    if (!lost && *force == 0) {
        return 0;
    }
    *force = lost ? 1 : 0;
    // The offending columns as blocks [first, last).
    std::vector<std::size_t> first(L), last(L);
    std::size_t blocks = 0;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < L; ++i) {
        if (bound[i] > epsThreeQuarters) {
            if (i == 0 || !(bound[i - 1] > epsThreeQuarters)) {
                first[blocks] = i;
                ++blocks;
            }
            last[blocks - 1] = i + 1;
            h[columns++] = bound[i];  // for their norm below
        }
    }
    if (columns == 0) {
        return 0;
    }
    const double removed = twoNorm(h, columns);
    const double before = *normW;
    double after = before;
    const int passes = orthogonalise(w, rows, Q, first.data(), last.data(), blocks, before, &after, h);
    *normW = after;
    const double left = sqrtEps * removed * before / after;
    const double reset = std::sqrt(static_cast<double>(rows)) * eps * before / after + left;
    for (std::size_t i = 0; i < L; ++i) {
        bound[i] = bound[i] > epsThreeQuarters ? reset : bound[i] + left;
    }
    return static_cast<std::size_t>(passes) * columns;
}

// A unit vector x orthogonal to the j orthonormal columns of U (m rows),
// started from the coordinate vector of the row of U of least sum of
// squares (the first such row), projected out twice; zero where j >= m.
void completion(const double* U, std::size_t m, std::size_t j, double* x, double* h)
{
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = 0;
    }
    if (j >= m) {
        return;
    }
    std::size_t least = 0;
    double leastSum = INFINITY;
    for (std::size_t i = 0; i < m; ++i) {
        double sum = 0;
        for (std::size_t c = 0; c < j; ++c) {
            const double e = U[c * m + i];
            sum = sum + e * e;
        }
        if (sum < leastSum) {
            leastSum = sum;
            least = i;
        }
    }
    x[least] = 1;
    const std::size_t first = 0;
    projectOut(x, m, U, m, &first, &j, 1, h);
    projectOut(x, m, U, m, &first, &j, 1, h);
    const double norm = normOf(x, m);
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = x[i] / norm;
    }
}

// The answer to A'*u(j): x = A'*u(j) - beta(j-1)*v(j-1), orthogonalised,
// becomes v(j) = x/alpha(j).
int rightHalf(double* s, const double* V, double* x)
{
    const std::size_t n = sizeAt(s, fieldN);
    const std::size_t j = sizeAt(s, fieldJ);
    double* alpha = alphaOf(s);
    double* beta = betaOf(s);
    double* omega = omegaOf(s);
    double* nu = nuOf(s);
    double* h = hOf(s);
    const bool whole = static_cast<double>(j) <= s[fieldFullSteps];
    const bool bounds = s[fieldPartial] != 0;
    double before = 0;
    double a = 0;
    if (j > 1) {
        const double b = beta[j - 2];
        const double* previous = V + (j - 2) * n;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = x[i] - b * previous[i];
        }
    }
    if (j > 1 && whole) {
        before = normOf(x, n);
        const std::size_t first = 0, last = j - 1;
        const int passes = orthogonalise(x, n, V, &first, &last, 1, before, &a, h);
        s[fieldInner] += static_cast<double>(passes) * static_cast<double>(j - 1);
    } else {
        a = normOf(x, n);
    }
    if (bounds) {
        // nu(i) bounds |v(j)'*v(i)|, i < j; nu holds those of v(j-1), omega
        // those of u(j).
        s[fieldNormA] = std::fmax(s[fieldNormA], a);
        if (j > 1 && whole) {
            const double left = std::sqrt(static_cast<double>(n)) * eps * (before / a);
            for (std::size_t i = 0; i + 1 < j; ++i) {
                nu[i] = left;
            }
        } else if (j > 1) {
            const double rounding = 2 * eps * s[fieldNormA];
            const double b = beta[j - 2];
            for (std::size_t i = 0; i + 1 < j; ++i) {
                nu[i] = (alpha[i] * omega[i] + beta[i] * omega[i + 1] + b * nu[i] + rounding) / a;
            }
            const std::size_t count = reorthogonaliseIfLost(x, n, V, nu, j - 1, &s[fieldForce], &a, h);
            s[fieldInner] += static_cast<double>(count);
            s[fieldReorthogonalised] += count > 0 ? 1 : 0;
        }
        nu[j - 1] = 0;
    }
    s[fieldNormB] = std::hypot(s[fieldNormB], a);
    const double threshold = static_cast<double>(std::max(sizeAt(s, fieldM), n)) * eps;
    if (a <= threshold * s[fieldNormB]) {
        finish(s, bidiagonaliseStopAlpha, a);
        return bidiagonaliseDone;
    }
    alpha[j - 1] = a;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = x[i] / a;
    }
    s[fieldRequest] = bidiagonaliseTimes;
    return bidiagonaliseTimes;
}

// The answer to A*v(j): x = A*v(j) - alpha(j)*u(j), orthogonalised, becomes
// u(j+1) = x/beta(j), or the completion of U where beta(j) is negligible.
int leftHalf(double* s, const double* U, double* x)
{
    const std::size_t m = sizeAt(s, fieldM);
    const std::size_t n = sizeAt(s, fieldN);
    const std::size_t j = sizeAt(s, fieldJ);
    const bool keepU = s[fieldKeepU] != 0;
    double* alpha = alphaOf(s);
    double* beta = betaOf(s);
    double* omega = omegaOf(s);
    double* nu = nuOf(s);
    double* h = hOf(s);
    const bool whole = static_cast<double>(j) <= s[fieldFullSteps];
    const bool bounds = s[fieldPartial] != 0;
    const double a = alpha[j - 1];
    const double* u = U + (keepU ? (j - 1) * m : 0);
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = x[i] - a * u[i];
    }
    double before = 0;
    double c = 0;
    if (whole) {
        before = normOf(x, m);
        const std::size_t first = 0, last = j;
        const int passes = orthogonalise(x, m, U, &first, &last, 1, before, &c, h);
        s[fieldInner] += static_cast<double>(passes) * static_cast<double>(j);
    } else {
        c = normOf(x, m);
    }
    if (bounds) {
        // omega(i) bounds |u(j+1)'*u(i)|, i <= j; nu those of v(j).
        s[fieldNormA] = std::fmax(s[fieldNormA], std::hypot(a, c));
        if (whole) {
            const double left = std::sqrt(static_cast<double>(m)) * eps * (before / c);
            for (std::size_t i = 0; i < j; ++i) {
                omega[i] = left;
            }
        } else {
            const double rounding = 2 * eps * s[fieldNormA];
            // Downwards, so that omega(i) (the old bound) is read before it
            // is replaced; nu(i-1) and beta(i-1) are 0 for i = 1.
            for (std::size_t i = j; i-- > 0;) {
                const double lower = i == 0 ? 0.0 * 0.0 : beta[i - 1] * nu[i - 1];
                omega[i] = (alpha[i] * nu[i] + lower + a * omega[i] + rounding) / c;
            }
            const std::size_t count = reorthogonaliseIfLost(x, m, U, omega, j, &s[fieldForce], &c, h);
            s[fieldInner] += static_cast<double>(count);
            s[fieldReorthogonalised] += count > 0 ? 1 : 0;
        }
        omega[j] = 0;
    }
    s[fieldNormB] = std::hypot(s[fieldNormB], c);
    const double threshold = static_cast<double>(std::max(m, n)) * eps * s[fieldNormB];
    if (j == 1 && a <= threshold) {
        // Only now is there a norm to judge alpha(1) against.
        finish(s, bidiagonaliseStopAlpha, a);
        return bidiagonaliseDone;
    }
    s[fieldSteps] = static_cast<double>(j);
    if (c <= threshold) {
        beta[j - 1] = 0;
        if (keepU) {
            completion(U, m, j, x, h);
        } else {
            for (std::size_t i = 0; i < m; ++i) {
                x[i] = 0;
            }
        }
        finish(s, bidiagonaliseStopBeta, c);
        return bidiagonaliseDone;
    }
    beta[j - 1] = c;
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = x[i] / c;
    }
    if (j == sizeAt(s, fieldKmax)) {
        finish(s, bidiagonaliseStopK, std::numeric_limits<double>::quiet_NaN());
        return bidiagonaliseDone;
    }
    s[fieldJ] = static_cast<double>(j + 1);
    s[fieldRequest] = bidiagonaliseTimesT;
    return bidiagonaliseTimesT;
}

bool isCount(double v, double most)
{
    return v >= 0 && v <= most && v == std::floor(v);
}

}  // namespace

std::size_t bidiagonaliseBudget(std::size_t m, std::size_t n)
{
    const double budget = std::floor((0x1p27 - static_cast<double>(m)) / static_cast<double>(m + n));
    return budget >= 1 ? static_cast<std::size_t>(budget) : 1;
}

std::size_t bidiagonaliseSteps(std::size_t m, std::size_t n, double k)
{
    std::size_t kmax = m < n ? m : n;
    if (k < static_cast<double>(kmax)) {
        kmax = static_cast<std::size_t>(k);
    }
    if (std::isinf(k)) {
        // V (n-by-k) and U (m-by-(k+1)) take at most 2^27 doubles.
        const std::size_t most = bidiagonaliseBudget(m, n);
        kmax = kmax < most ? kmax : most;
    }
    return kmax;
}

std::size_t bidiagonaliseStateLength(std::size_t kmax)
{
    return fieldHeader + 5 * kmax + 3;
}

int bidiagonaliseStart(double* state, std::size_t m, std::size_t n, double k, double fullSteps, bool partial,
                       bool keepU, double* x)
{
    const std::size_t kmax = bidiagonaliseSteps(m, n, k);
    double* s = state;
    for (std::size_t i = 0; i < bidiagonaliseStateLength(kmax); ++i) {
        s[i] = 0;
    }
    s[fieldMark] = stateMark;
    s[fieldM] = static_cast<double>(m);
    s[fieldN] = static_cast<double>(n);
    s[fieldKmax] = static_cast<double>(kmax);
    s[fieldK] = k;
    s[fieldFullSteps] = fullSteps;
    s[fieldPartial] = partial ? 1 : 0;
    s[fieldKeepU] = keepU || fullSteps > 0 || partial ? 1 : 0;
    s[fieldJ] = 1;
    s[fieldNegligible] = std::numeric_limits<double>::quiet_NaN();
    const double beta1 = normOf(x, m);
    s[fieldBeta1] = beta1;
    if (!(beta1 > 0)) {
        for (std::size_t i = 0; i < m; ++i) {
            x[i] = 0;
        }
        finish(s, bidiagonaliseStopB, std::numeric_limits<double>::quiet_NaN());
        return bidiagonaliseDone;
    }
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = x[i] / beta1;
    }
    s[fieldRequest] = bidiagonaliseTimesT;
    return bidiagonaliseTimesT;
}

int bidiagonaliseAdvance(double* state, const double* U, const double* V, double* x)
{
    switch (static_cast<int>(state[fieldRequest])) {
    case bidiagonaliseTimesT: return rightHalf(state, V, x);
    case bidiagonaliseTimes: return leftHalf(state, U, x);
    default: return bidiagonaliseDone;
    }
}

void bidiagonaliseStopByRule(double* state)
{
    if (state[fieldStop] == bidiagonaliseStopK) {
        state[fieldStop] = bidiagonaliseStopRule;
    }
    state[fieldRequest] = bidiagonaliseDone;
}

bool bidiagonaliseStateOk(const double* s, std::size_t length)
{
    if (length < fieldHeader || s[fieldMark] != stateMark) {
        return false;
    }
    const double most = 0x1p52;
    if (!isCount(s[fieldM], most) || !isCount(s[fieldN], most) || s[fieldM] < 1 || s[fieldN] < 1) {
        return false;
    }
    const double smaller = std::fmin(s[fieldM], s[fieldN]);
    if (!isCount(s[fieldKmax], smaller) || s[fieldKmax] < 1) {
        return false;
    }
    const std::size_t kmax = sizeAt(s, fieldKmax);
    if (length != bidiagonaliseStateLength(kmax)) {
        return false;
    }
    const double request = s[fieldRequest];
    if (request != bidiagonaliseDone && request != bidiagonaliseTimesT && request != bidiagonaliseTimes) {
        return false;
    }
    if (!isCount(s[fieldJ], s[fieldKmax]) || s[fieldJ] < 1 || !isCount(s[fieldSteps], s[fieldJ])) {
        return false;
    }
    const double flags[] = {s[fieldPartial], s[fieldKeepU], s[fieldForce]};
    for (double f : flags) {
        if (f != 0 && f != 1) {
            return false;
        }
    }
    if (s[fieldKeepU] == 0 && (s[fieldPartial] != 0 || s[fieldFullSteps] > 0)) {
        return false;
    }
    return isCount(s[fieldStop], bidiagonaliseStopRule) && !std::isnan(s[fieldFullSteps]);
}

std::size_t bidiagonaliseRows(const double* s)
{
    return sizeAt(s, fieldM);
}
std::size_t bidiagonaliseColumns(const double* s)
{
    return sizeAt(s, fieldN);
}
std::size_t bidiagonaliseMostSteps(const double* s)
{
    return sizeAt(s, fieldKmax);
}
int bidiagonaliseRequest(const double* s)
{
    return static_cast<int>(s[fieldRequest]);
}
std::size_t bidiagonaliseStepsDone(const double* s)
{
    return sizeAt(s, fieldSteps);
}

void bidiagonaliseColumnsRead(const double* s, std::size_t* uColumns, std::size_t* vColumns)
{
    const std::size_t j = sizeAt(s, fieldJ);
    *uColumns = 0;
    *vColumns = 0;
    if (s[fieldRequest] == bidiagonaliseTimesT) {
        *vColumns = j - 1;
    } else if (s[fieldRequest] == bidiagonaliseTimes) {
        *uColumns = s[fieldKeepU] != 0 ? j : 1;
    }
}

const double* bidiagonaliseAlpha(const double* s)
{
    return s + fieldHeader;
}
const double* bidiagonaliseBeta(const double* s)
{
    return s + fieldHeader + sizeAt(s, fieldKmax);
}
double bidiagonaliseBeta1(const double* s)
{
    return s[fieldBeta1];
}

int bidiagonaliseStop(const double* s)
{
    const int stop = static_cast<int>(s[fieldStop]);
    const double steps = s[fieldSteps];
    if (stop == bidiagonaliseStopK && s[fieldRequest] == bidiagonaliseDone && steps < s[fieldK] &&
        steps == std::fmin(s[fieldM], s[fieldN])) {
        return bidiagonaliseStopSize;
    }
    return stop;
}

double bidiagonaliseNegligible(const double* s)
{
    return s[fieldNegligible];
}

double bidiagonaliseThreshold(const double* s)
{
    return std::fmax(s[fieldM], s[fieldN]) * eps * s[fieldNormB];
}

double bidiagonaliseInnerProducts(const double* s)
{
    return s[fieldInner];
}
double bidiagonaliseReorthogonalised(const double* s)
{
    return s[fieldReorthogonalised];
}

}  // namespace bandqr
