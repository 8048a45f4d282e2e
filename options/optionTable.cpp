// SPDX-License-Identifier: BSD-3-Clause
//
// The rows of the option table; see optionTable.h.
#include "optionTable.h"

#include <limits>

namespace bandqr {

namespace {

// Holds the option rows as constant data and hands them out as a pointer and a count. The small
// constexpr helpers build the default of each row, setting the kind and the one member that goes
// with it, so that a reader must look at the kind before it uses number or text. Rows are
// positional aggregates: a member added to Option or moved there shifts the values of every row.
// Some names occur more than once, with another kind, default or host, so a row is identified by
// its name together with its functions and hosts.
constexpr double inf = std::numeric_limits<double>::infinity();

// Not the word 'none' that some options accept: stop has this default, leaving the choice to the
// function, and also lists 'none' as a value a caller may give.
constexpr OptionDefault none{OptionDefaultKind::None, 0.0, nullptr};
// A default of 0 made here is still a given default: threads has number(0) in its MATLAB row but
// none in its Python row, and only the kind separates the two.
constexpr OptionDefault number(double v)
{
    return {OptionDefaultKind::Number, v, nullptr};
}
// Only the pointer is stored, so the text must live as long as the table; the rows pass string
// literals, which do.
constexpr OptionDefault text(const char* t)
{
    return {OptionDefaultKind::Text, 0.0, t};
}
// Stores the flag in the number member as 1.0 or 0.0, so logical(true), the default of reorth for
// gkb, is the number 1 under the kind Logical.
constexpr OptionDefault logical(bool v)
{
    return {OptionDefaultKind::Logical, v ? 1.0 : 0.0, nullptr};
}

using K = OptionKind;

// name, kind, default, low, high, lowOpen, highOpen, cap, words, functions, hosts, what, whatPython
const Option rows[] = {
    // The rules that choose mu.
    {"noise", K::Positive, none, 0, inf, true, true, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "a positive finite scalar, the norm of the noise in b", nullptr},
    {"tau", K::Positive, number(1), 0, inf, true, true, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "a positive finite scalar", nullptr},
    {"weight", K::Interval, none, 0, 1, true, false, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "a scalar in (0, 1]", nullptr},
    {"rows", K::Integer, none, 1, inf, false, false, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "a positive integer, the number of data", nullptr},
    {"range", K::RangePair, none, 0, inf, true, true, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "a vector [mu_min mu_max] with 0 < mu_min < mu_max < Inf",
     "a pair (mu_min, mu_max) with 0 < mu_min < mu_max < inf"},
    {"points", K::Integer, number(100), 3, 1e6, false, false, 0, nullptr, "hybrid,regparam", OptionsInBoth,
     "an integer from 3 to 1e6", nullptr},
    {"xtrue", K::Vector, none, 0, 0, false, false, 0, nullptr, "hybrid", OptionsInBoth,
     "a double vector (real or complex) of finite values, the true solution", nullptr},
    {"xtrue", K::RealVector, none, 0, 0, false, false, 0, nullptr, "regparam", OptionsInBoth,
     "a real double vector of finite values, the true solution", nullptr},
    // The Golub-Kahan bidiagonalisation.
    // hybrid without it: full while it costs less than the products, partial after.
    {"reorth", K::SwitchOrText, none, 0, 0, false, false, 0, "full,none,partial", "hybrid", OptionsInBoth,
     "true, false, 'full', 'none' or 'partial'", "True, False, 'full', 'none' or 'partial'"},
    {"reorth", K::SwitchOrText, logical(true), 0, 0, false, false, 0, "full,none,partial", "gkb",
     OptionsInBoth, "true, false, 'full', 'none' or 'partial'", "True, False, 'full', 'none' or 'partial'"},
    // General form.
    {"L", K::Penalty, none, 0, 0, false, false, 0, "derivative1,derivative2,laplacian2d,gradient2d",
     "hybrid,gkb", OptionsInBoth,
     "a real double matrix with finite entries (full or sparse), 'derivative1', 'derivative2', "
     "'laplacian2d', 'gradient2d', or a struct of function handles solve (x -> L\\x) and solveT "
     "(x -> L'\\x)",
     "a real 2-D array with finite entries (NumPy, or a SciPy sparse matrix or array), 'derivative1', "
     "'derivative2', 'laplacian2d', 'gradient2d', or an object with solve (x -> L^-1 x) and solve_t "
     "(x -> L^-T x)"},
    {"x0", K::Guess, none, 0, 0, false, false, 0, nullptr, "hybrid,gkb", OptionsInBoth,
     "a double vector (real or complex) of finite values", nullptr},
    {"nullspace", K::Basis, none, 0, 0, false, false, 0, nullptr, "hybrid,gkb", OptionsInBoth,
     "a real double matrix of finite values (a basis of the null space of L)",
     "a real 2-D array of finite values (a basis of the null space of L)"},
    {"imagesize", K::ImageSize, none, 1, inf, false, false, 0, nullptr, "hybrid,gkb", OptionsInBoth,
     "[rows cols], two positive integers", "(rows, cols), two positive integers"},
    // The hybrid run's stopping and display.
    {"stop", K::Text, none, 0, 0, false, false, 0, "gcv,discrepancy,change,none", "hybrid", OptionsInBoth,
     "'gcv', 'discrepancy', 'change' or 'none'", nullptr},
    {"stoptol", K::Positive, number(1e-6), 0, inf, true, true, 0, nullptr, "hybrid", OptionsInBoth,
     "a positive finite scalar", nullptr},
    {"window", K::Integer, number(3), 1, inf, false, false, 2147483648.0, nullptr, "hybrid", OptionsInBoth,
     "a positive integer", nullptr},
    {"tol", K::Interval, number(0), 0, inf, false, true, 0, nullptr, "hybrid", OptionsInBoth,
     "a finite scalar >= 0 (0: no stopping on the change)", nullptr},
    {"display", K::Text, text("off"), 0, 0, false, false, 0, "off,iter,final", "hybrid", OptionsInBoth,
     "'off', 'iter' or 'final'", nullptr},
    // The sweep of many mu.
    {"solutions", K::Selection, text("all"), 1, inf, false, false, 0, "all,none", "tikhonov", OptionsInBoth,
     "indices into mu (integers from 1 to numel(mu)), 'all' or 'none'", nullptr},
    {"threads", K::Integer, number(0), 0, inf, false, false, 0, nullptr, "tikhonov", OptionsInMatlab,
     "0 (automatic) or a positive integer", nullptr},
    // Python's regparam and hybrid take the threads of their sweeps too;
    // without them Python reads BANDQR_NUM_THREADS, else 0 (as many as pay).
    {"threads", K::Integer, none, 0, inf, false, false, 1e6, nullptr, "hybrid,regparam,tikhonov",
     OptionsInPython, "an integer >= 0", nullptr},
};

}  // namespace

// These words are what the host's side sees, so changing one changes what its parser must match.
// They follow the enumerators with a small first letter, except RangePair, which is "range".
const char* optionKindName(OptionKind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator added without a word.
    switch (kind) {
    case K::Positive: return "positive";
    case K::Interval: return "interval";
    case K::Integer: return "integer";
    case K::RangePair: return "range";
    case K::RealVector: return "realVector";
    case K::Vector: return "vector";
    case K::Text: return "text";
    case K::SwitchOrText: return "switchOrText";
    case K::Penalty: return "penalty";
    case K::Guess: return "guess";
    case K::Basis: return "basis";
    case K::ImageSize: return "imageSize";
    case K::Selection: return "selection";
    }
    // Reached only by a value that is none of the enumerators above.
    return "";
}

// The rows are static and stay owned by the table, so callers must not free them. No end marker
// follows the last row, so a loop needs optionCount for its bound. A search by name alone would
// stop at the first match: for reorth that is the hybrid row without a default, not the gkb row.
const Option* optionTable()
{
    return rows;
}

std::size_t optionCount()
{
    // Taken from the array itself, so it follows when rows are added or removed.
    return sizeof rows / sizeof rows[0];
}

}  // namespace bandqr
