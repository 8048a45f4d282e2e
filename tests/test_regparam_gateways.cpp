// SPDX-License-Identifier: BSD-3-Clause
//
// upperBandRegparam and lowerBandRegparam as MATLAB calls them: every refused
// call in the order of the checks with its message, nothing created and
// nothing read that is not a real double array with data; an accepted call
// gives mu, info and a step's row bit for bit as chooseMu or hybridStep give
// them on the same settings, every field of info there with its size and
// class; a choice that cannot be made reported in info, not raised; a run of
// hybrid steps that carries its history from call to call; no memory for the
// work buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "choose.h"
#include "hybridStep.h"
#include "regparamModel.h"
#include "testing.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;
using Args = std::vector<std::string>;

const char* const U = "upperBandRegparam";
const char* const Lo = "lowerBandRegparam";
const double nan = std::numeric_limits<double>::quiet_NaN();

// The inputs of a call that passes every check, n = 3: an upper choice, a
// lower one, and step j = 3 of a hybrid run.
const Args upperArgs = {"3x1", "2x1", "3x1", "'gcv'", "{}"};
// Delta has n entries and b has n + 1 in the lower family, against n - 1 and n in the upper one.
const Args lowerArgs = {"3x1", "3x1", "4x1", "'gcv'", "{}"};
// The history has j - 1 = 2 rows for n = j = 3, and dataRows is there because a call with a
// history is refused without it.
const Args stepArgs = {"3x1", "3x1", "4x1", "'gcv'", "{dataRows=[10]}", "2x13"};

// The same with the inputs at the given places replaced.
Args with(Args args, std::initializer_list<std::pair<std::size_t, std::string>> changes)
{
    // A place within the list is replaced; any place beyond it appends. So {6, "1x1"} on the six
    // step inputs makes a call with seven, which the count check must refuse.
    for (const auto& [at, form] : changes) {
        if (at < args.size()) {
            args[at] = form;
        } else {
            args.push_back(form);
        }
    }
    return args;
}

// Messages that several cases expect are named once here; those used by few cases stand in the
// table itself.
const char* const gammaSize = "gamma must be an n-by-1 or a 1-by-n matrix.";
const char* const finite = "gamma and delta must hold finite values.";
const char* const bUpper = "b must be an n-by-1 matrix.";
const char* const bLower = "b must be an (n+1)-by-1 matrix.";
const char* const ruleMessage = "rule must be 'gcv', 'wgcv', 'lcurve', 'discrepancy', 'optimal' or 'fixed'.";
const char* const optionsMessage = "options must be a 1-by-1 struct.";
const char* const historyMessage =
    "history must be a real double r-by-13 matrix with r < j, a row per step done.";

// Builds the refused calls: a table written out by hand for counts, shapes, order of checks and
// missing options, then cases generated for each bad value of each option. The message pointers in
// the cases refer to literals or to static strings, so they outlive this function.
std::vector<ErrorCase> errorCases()
{
    // The field in the matching case has 100 characters and the message shows 64 of them, which
    // pins the length at which a long name is cut. Static, because the case keeps only the pointer
    // from c_str.
    static const std::string longName = "options." + std::string(64, 'x') + " is not an option of this call.";
    // Each row is module, number of outputs, inputs, message. Where several inputs are bad, the
    // expected message belongs to the check that comes first. The huge sizes lie just above 2^32:
    // 4294967300 is 2^32 + 4, which would pass for the wanted n + 1 = 4 if a size were cut to 32
    // bits.
    std::vector<ErrorCase> cases = {
        // Counts first, inputs before outputs; a history is the lower
        // family's alone, and asks for the row as a third output.
        {U, 2, {"3x1", "2x1", "3x1", "'gcv'"}, "upperBandRegparam requires five input arguments."},
        {U, 3, with(stepArgs, {{1, "2x1"}, {2, "3x1"}}), "upperBandRegparam requires five input arguments."},
        {U, 0, {}, "upperBandRegparam requires five input arguments."},
        {Lo, 2, {"3x1", "3x1", "4x1", "'gcv'"}, "lowerBandRegparam requires five or six input arguments."},
        {Lo, 3, with(stepArgs, {{6, "1x1"}}), "lowerBandRegparam requires five or six input arguments."},
        {U, 0, upperArgs, "upperBandRegparam requires one or two output arguments."},
        {U, 3, upperArgs, "upperBandRegparam requires one or two output arguments."},
        {Lo, 3, lowerArgs, "lowerBandRegparam requires one or two output arguments."},
        {Lo,
         0,
         {"0x0", "0x0", "0x0", "0x0", "0x0"},
         "lowerBandRegparam requires one or two output arguments."},
        {Lo, 2, stepArgs, "lowerBandRegparam requires three output arguments with a history."},
        {Lo, 4, stepArgs, "lowerBandRegparam requires three output arguments with a history."},

        // gamma and delta as in the other modules, then their values.
        {U, 2, with(upperArgs, {{0, "0x0"}}), gammaSize},
        {Lo, 2, with(lowerArgs, {{0, "2x3"}}), gammaSize},
        {Lo, 3, with(stepArgs, {{0, "0x1"}}), gammaSize},
        {U, 2, with(upperArgs, {{0, "cell:3x1"}}), "gamma must be a real double matrix."},
        {Lo, 2, with(lowerArgs, {{0, "'abc'"}}), "gamma must be a real double matrix."},
        {U, 2, with(upperArgs, {{1, "3x1"}}), "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix."},
        {Lo, 2, with(lowerArgs, {{1, "1x2"}}), "delta must be an n-by-1 or a 1-by-n matrix."},
        {Lo, 2, with(lowerArgs, {{1, "complex:3x1"}}), "delta must be a real double matrix."},
        {Lo, 2, with(lowerArgs, {{0, "huge:4294967297x1"}}), "delta must be an n-by-1 or a 1-by-n matrix."},
        {U, 2, with(upperArgs, {{0, "[1 nan 2]"}}), finite},
        {Lo, 2, with(lowerArgs, {{1, "[0.5 -inf 0.5]'"}}), finite},
        {Lo, 3, with(stepArgs, {{0, "[1 1 inf]"}}), finite},
        // delta of n = 1 (upper) is neither examined nor read.
        {U, 2, {"[1]", "cell:2x2", "2x1", "'gcv'", "{}"}, bUpper},
        {U, 2, {"[1]", "[nan]", "[1 2]", "'gcv'", "{}"}, bUpper},

        // b: a column of n (upper) or n+1 (lower) finite values.
        {U, 2, with(upperArgs, {{2, "4x1"}}), bUpper},
        {U, 2, with(upperArgs, {{2, "1x3"}}), bUpper},
        {Lo, 2, with(lowerArgs, {{2, "3x1"}}), bLower},
        {Lo, 3, with(stepArgs, {{2, "huge:4294967300x1"}}), bLower},
        {Lo, 2, with(lowerArgs, {{2, "sparse:4x1"}}), "b must be a real double matrix."},
        {Lo, 2, with(lowerArgs, {{2, "[1 2 nan 4]'"}}), "b must hold finite values."},
        {U, 1, with(upperArgs, {{2, "[1 inf 1]'"}}), "b must hold finite values."},

        // rule: one of the words, exactly, as a char row.
        {U, 2, with(upperArgs, {{3, "'GCV'"}}), ruleMessage},
        {Lo, 2, with(lowerArgs, {{3, "'gcv '"}}), ruleMessage},
        {Lo, 2, with(lowerArgs, {{3, "'gcv\\0'"}}), ruleMessage},
        {Lo, 2, with(lowerArgs, {{3, "'lcurv'"}}), ruleMessage},
        {Lo, 2, with(lowerArgs, {{3, "'discrepancyxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"}}), ruleMessage},
        {Lo, 2, with(lowerArgs, {{3, "''"}}), ruleMessage},
        {U, 2, with(upperArgs, {{3, "char:2x3"}}), ruleMessage},
        {U, 2, with(upperArgs, {{3, "int8:1x3"}}), ruleMessage},
        {Lo, 3, with(stepArgs, {{3, "[1 2 3]"}}), ruleMessage},

        // options: a 1-by-1 struct.
        {U, 2, with(upperArgs, {{4, "1x1"}}), optionsMessage},
        {Lo, 2, with(lowerArgs, {{4, "struct:1x2"}}), optionsMessage},
        {Lo, 2, with(lowerArgs, {{4, "struct:0x0"}}), optionsMessage},
        {Lo, 3, with(stepArgs, {{4, "cell:1x1"}}), optionsMessage},

        // Each field a known one, in the order of the fields.
        {U, 2, with(upperArgs, {{4, "{nosie=[1]}"}}), "options.nosie is not an option of this call."},
        {Lo, 2, with(lowerArgs, {{4, "{Target=[1]}"}}), "options.Target is not an option of this call."},
        {Lo, 2, with(lowerArgs, {{4, "{points=[2],nosie=[1]}"}}),
         "options.points must be an integer from 3 to 1e6."},
        {Lo, 2, with(lowerArgs, {{4, "{nosie=[1],points=[2]}"}}),
         "options.nosie is not an option of this call."},
        {Lo, 2, with(lowerArgs, {{4, "{" + std::string(100, 'x') + "=[1]}"}}), longName.c_str()},
        // The options of a step only, and those a step sets itself.
        {U, 2, with(upperArgs, {{4, "{stop='gcv'}"}}), "options.stop is not an option of this call."},
        {Lo, 2, with(lowerArgs, {{4, "{dataRows=[10]}"}}), "options.dataRows is not an option of this call."},
        {Lo, 2, with(lowerArgs, {{4, "{window=[3]}"}}), "options.window is not an option of this call."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],previous=[1]}"}}),
         "options.previous is not an option of this call."},
        {Lo, 3, with(stepArgs, {{4, "{search='full',dataRows=[10]}"}}),
         "options.search is not an option of this call."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],strict=[0]}"}}),
         "options.strict is not an option of this call."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],outside=[0]}"}}),
         "options.outside is not an option of this call."},

        // What the rule needs, after every field's check; then what a step
        // needs.
        {Lo, 2, with(lowerArgs, {{3, "'discrepancy'"}, {4, "{points=[2]}"}}),
         "options.points must be an integer from 3 to 1e6."},
        {Lo, 2, with(lowerArgs, {{3, "'discrepancy'"}}),
         "options.target is needed by the rule 'discrepancy'."},
        {U, 2, with(upperArgs, {{3, "'optimal'"}, {4, "{outside=[1]}"}}),
         "options.xtrue is needed by the rule 'optimal'."},
        {U, 1, with(upperArgs, {{3, "'fixed'"}, {4, "{target=[1]}"}}),
         "options.mu is needed by the rule 'fixed'."},
        {Lo, 3, with(stepArgs, {{4, "{}"}}), "options.dataRows is needed with a history."},
        {Lo, 3, with(stepArgs, {{3, "'fixed'"}, {4, "{dataRows=[10]}"}}),
         "options.mu is needed by the rule 'fixed'."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],stop='discrepancy'}"}}),
         "options.target is needed by the stop 'discrepancy'."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],xtrue=[1 2 3]}"}}),
         "options.xtrueNorm is needed with options.xtrue and a history."},
        {Lo, 3, with(stepArgs, {{3, "'optimal'"}, {4, "{dataRows=[10],xtrue=[1 2 3]}"}, {5, "2x11"}}),
         "options.xtrueNorm is needed with options.xtrue and a history."},

        // history: the (j-1)-by-13 rows of the steps before, after the options.
        {Lo, 3, with(stepArgs, {{5, "2x11"}}), historyMessage},
        {Lo, 3, with(stepArgs, {{5, "3x12"}}), historyMessage},
        {Lo, 3, with(stepArgs, {{5, "12x2"}}), historyMessage},
        {Lo, 3, with(stepArgs, {{5, "int8:2x12"}}), historyMessage},
        {Lo, 3, with(stepArgs, {{5, "sparse:2x12"}}), historyMessage},
        {Lo, 3, with(stepArgs, {{5, "huge:4294967298x12"}}), historyMessage},
        {Lo, 3, {"[1]", "[1]", "2x1", "'gcv'", "{dataRows=[10]}", "1x12"}, historyMessage},
        {Lo, 3, {"[1]", "[1]", "2x1", "'gcv'", "{dataRows=[10]}", "cell:0x0"}, historyMessage},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],grid=[2]}"}}), "options.grid must be 0 or 1."},
        {Lo, 3, with(stepArgs, {{4, "{dataRows=[10],grid=[1]}"}, {5, "1x13"}}),
         "history must have j - 1 rows with options.grid."},
        {U, 2, with(upperArgs, {{4, "{grid=[1]}"}}), "options.grid is not an option of this call."},

        // The first failing argument wins.
        {Lo, 3, with(stepArgs, {{2, "5x1"}, {3, "'no'"}, {4, "1x1"}, {5, "1x1"}}), bLower},
        {Lo, 3, with(stepArgs, {{3, "'no'"}, {4, "1x1"}, {5, "1x1"}}), ruleMessage},
        {Lo, 3, with(stepArgs, {{4, "{nosie=[1]}"}, {5, "1x1"}}),
         "options.nosie is not an option of this call."},
    };

    // Each field's value: its class, size and range; every kind of fault of
    // each field gives the field's one message.  A choice's options in a
    // choice and in a step, a step's in a step.
    const std::vector<std::pair<const char*, std::vector<const char*>>> bad = {
        {"target", {"[0]", "[-1]", "[inf]", "[nan]", "int8:1x1", "1x2", "0x0", "null"}},
        {"weight", {"[0]", "[1.5]", "[-0.5]", "logical:1x1"}},
        {"rows", {"[0]", "[2.5]", "[-3]", "[inf]"}},
        {"nullity", {"[-1]", "[0.5]", "[nan]"}},
        {"range",
         {"[1 1]", "[0 1]", "[2 1]", "[1 inf]", "[-1 1]", "[1 2 3]", "[nan 1]", "single:1x2",
          "huge:1x4294967297"}},
        {"points", {"[2]", "[1000001]", "[3.5]", "[-100]", "[inf]"}},
        {"tolerance", {"[0]", "[-1e-10]", "[nan]"}},
        {"refine", {"[2]", "[0.5]", "[-1]", "logical:1x1"}},
        {"strict", {"[2]", "[nan]"}},
        {"xtrue", {"[1 2]", "[1 2 3 4]", "[1 nan 3]", "3x3", "complex:3x1", "huge:1x4294967299"}},
        {"outside", {"[-1]", "[inf]"}},
        {"mu", {"[-1]", "[nan]", "[inf]", "[-0.001]"}},
        {"threads", {"[-1]", "[1.5]", "[nan]", "[inf]"}},
        {"previous", {"[-1]", "[nan]", "[inf]"}},
        {"search", {"'Follow'", "'none'", "[0]", "char:2x4", "'full\\0'"}},
        {"stop", {"'GCV'", "'tol'", "'gcv\\0'", "[1]", "''"}},
        {"stoptol", {"[0]", "[inf]"}},
        {"window", {"[0]", "[1.5]", "[inf]"}},
        {"dataRows", {"[0.5]", "[0]", "[nan]"}},
        {"modgcv", {"[2]", "[nan]"}},
        {"xtrueNorm", {"[0]", "[-1]", "[inf]"}},
    };
    static std::vector<std::string> messages;  // the cases point into it
    // The room is reserved up front because a reallocation would move the strings and leave the
    // pointers taken below dangling. This covers one call of errorCases per run, as the test below
    // makes; a second call would append beyond the reserved room.
    messages.reserve(bad.size());
    for (const auto& [name, values] : bad) {
        // The lookup is tried with true first and with false if that finds nothing, which is how
        // an option refused in a step, such as strict, is still found. One of the two must
        // succeed, since the rule is read right after.
        const regparamModel::OptionRule* rule = regparamModel::optionRule(name, true);
        if (rule == nullptr) {
            rule = regparamModel::optionRule(name, false);
        }
        // The expected message is built from the rule's own wording, so a changed wording needs no
        // second edit here. What the cases test is that each kind of fault leads to this one
        // message.
        messages.push_back(std::string("options.") + name + " must be " + rule->what + ".");
        for (const char* value : values) {
            const std::string field = std::string(name) + "=" + value;
            // An option that a plain choice accepts is tried in both families. One that is valid
            // in a choice and in a step therefore yields three cases for each bad value: upper,
            // lower and lower with a history.
            if (rule->scope != regparamModel::OptionScope::step) {
                // A valid field goes in front to show that the check does not stop at the first
                // field. For nullity itself the companion is rows, so that no field name occurs
                // twice in the struct.
                const std::string before = name == std::string("nullity") ? "rows=[4]," : "nullity=[0],";
                cases.push_back({U, 2, with(upperArgs, {{4, "{" + field + "}"}}), messages.back().c_str()});
                cases.push_back(
                    {Lo, 1, with(lowerArgs, {{4, "{" + before + field + "}"}}), messages.back().c_str()});
            }
            // Options that belong to a choice alone are left out here, because in a step they
            // would be refused by name and not by value.
            if (rule->scope != regparamModel::OptionScope::choice) {
                // A step needs dataRows, so it is added after the bad field to leave one fault in
                // the call; when dataRows is itself the bad field, nothing is added.
                const std::string after = name == std::string("dataRows") ? "" : ",dataRows=[10]";
                cases.push_back(
                    {Lo, 3, with(stepArgs, {{4, "{" + field + after + "}"}}), messages.back().c_str()});
            }
        }
    }
    return cases;
}

TEST(RegparamGateways, ErrorsInOrderCreateNothingAndReadNoOtherArray)
{
    for (const ErrorCase& k : errorCases()) {
        // The helper gets makeInput to turn the input forms of the case into host arrays.
        expectRefused(k, makeInput);
    }
}

// A problem: B = (gamma, delta) and b.
struct Problem {
    bool lower;
    // For n entries of gamma, an upper problem has n - 1 in delta and n in b, a lower one n in
    // delta and n + 1 in b.
    Vec gamma, delta, b;
};

// Singular values decaying over about `decades`, and a b whose coefficients
// decay more slowly, with a little of every component (a discrete ill-posed
// problem as Golub-Kahan leaves it).
Problem decaying(bool lower, std::size_t n, double decades)
{
    // The sizes are fixed here and the loops below follow them, so an upper problem with n = 1
    // simply has an empty delta.
    Problem p{lower, Vec(n), Vec(lower ? n : n - 1), Vec(lower ? n + 1 : n)};
    for (std::size_t i = 0; i < n; ++i) {
        // With decades = 8 and n = 30 the power runs from 1 at i = 0 down to about 10^-7.7 at i =
        // 29. The sine varies it by up to a quarter, so the decay is not perfectly regular but no
        // entry becomes zero.
        p.gamma[i] = std::pow(10.0, -decades * double(i) / double(n)) *
                     (1.0 + 0.25 * std::sin(1.7 * double(i)));
    }
    for (std::size_t i = 0; i < p.delta.size(); ++i) {
        // The half step places each delta between its two neighbours in gamma, and the factor 0.6
        // keeps it of comparable size, so B stays truly bidiagonal at every scale.
        p.delta[i] = 0.6 * std::pow(10.0, -decades * (double(i) + 0.5) / double(n)) *
                     (1.0 + 0.2 * std::cos(double(i)));
    }
    for (std::size_t i = 0; i < p.b.size(); ++i) {
        // With decades = 8 the leading term falls by about 3 decades while gamma falls by almost
        // 8. The sine term of size 1e-3 does not decay, so it dominates the small entries at the
        // end and plays the part of noise.
        p.b[i] = std::pow(10.0, -0.4 * decades * double(i) / double(n)) +
                 1e-3 * std::sin(5.3 * double(i) + 1.0);
    }
    return p;
}

using regparamModel::OptionValue;
using Options = regparamModel::OptionList;

// Builds the options struct the module receives from the same list that the direct call gets its
// settings from, so the two sides cannot drift apart. The struct is not freed here; the callers
// hand it to Inputs.
mxArray* optionsArray(const Options& options)
{
    std::vector<std::pair<std::string, mxArray*>> fields;
    for (const OptionValue& v : options) {
        // An empty text marks a numeric option, stored as a 1-by-k row; otherwise the option
        // becomes a char array. An option whose text is meant to be empty cannot be expressed this
        // way.
        fields.emplace_back(v.name, v.text.empty() ? hostCreateMatrix(1, v.numbers.size(), v.numbers)
                                                   : hostCreateString(v.text));
    }
    return hostCreateStruct(fields);
}

// The grid columns of a direct call, NaN where the choice writes nothing.
struct Grid {
    std::vector<Vec> columns;
    // Eight columns with one entry for each grid point. The NaN filling matters when a choice
    // fails or writes fewer points: the comparison with the module's info then expects NaN in
    // those places.
    explicit Grid(std::ptrdiff_t points) : columns(8, Vec(std::size_t(points), nan)) {}
    ChoiceGrid view()
    {
        // The view points into the vectors of this Grid, so it must not outlive the Grid, and the
        // columns must not be resized while it is in use.
        return ChoiceGrid{columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(),
                          columns[4].data(), columns[5].data(), columns[6].data(), columns[7].data()};
    }
};

// The inputs of a call, freed with it; the values of those with data, to
// show that the call left them as they were.
struct Call {
    // Owns the arrays made for the call; args only borrows them.
    Inputs inputs;
    std::vector<const mxArray*> args;
    // Runs parallel to args, with an empty vector for an input that is not compared.
    std::vector<Vec> before;

    // Takes the snapshot at once, so an input has to be added before the module runs. Inputs must
    // be added in the order of the module's arguments.
    void add(const mxArray* a)
    {
        args.push_back(a);
        // Inputs of another class, here the rule and the options struct, are stored as empty and
        // so skipped afterwards.
        before.push_back(mxIsDouble(a) ? hostValues(a) : Vec());
    }
    void expectUnchanged() const
    {
        for (std::size_t k = 0; k < args.size(); ++k) {
            // An empty double array, such as the 0-by-0 history of a first step, is skipped here
            // too.
            if (!before[k].empty()) {
                EXPECT_TRUE(sameDoubles(hostValues(args[k]), before[k])) << "input " << k;
            }
        }
    }
};

// Adds the first three arguments: gamma, delta and b. The caller follows with the rule, the
// options and, for a step, the history.
void addProblem(Call& call, const Problem& p, bool rows)
{
    // Gamma and delta are accepted in either orientation, so the tests can switch between them; b
    // is added as a column in any case, because a row is refused.
    auto vector = [&](const Vec& v) { return rows ? call.inputs.row(v) : call.inputs.column(v); };
    call.add(vector(p.gamma));
    call.add(vector(p.delta));
    call.add(call.inputs.column(p.b));
}

struct Accepted {
    const char* what;
    Problem problem;
    std::string rule;
    Options options;
    // With one output the module gives mu alone; with two it gives info as well.
    int nlhs;
};

// Builds problems of both families, ordinary ones first, then the limits n = 1 and extreme
// entries, then those for which no mu can be chosen.
std::vector<Accepted> acceptedCases()
{
    const Problem upper = decaying(false, 24, 6);
    const Problem lower = decaying(true, 30, 8);
    const Problem one = decaying(false, 1, 1);
    // Copies with gamma and delta, or b, set to zero: each removes what the rules need while the
    // sizes stay valid, so the call passes the input checks and fails in the choice itself.
    Problem zeroB = lower;
    std::fill(zeroB.gamma.begin(), zeroB.gamma.end(), 0.0);
    std::fill(zeroB.delta.begin(), zeroB.delta.end(), 0.0);
    Problem zeroRhs = upper;
    std::fill(zeroRhs.b.begin(), zeroRhs.b.end(), 0.0);
    // The norm of the lower b scales the discrepancy targets: 0.3 of it is within reach, while
    // twice the norm lies above the residual of even the zero solution.
    double bNorm = 0.0;
    for (double v : lower.b) {
        bNorm += v * v;
    }
    bNorm = std::sqrt(bNorm);
    // Has 30 entries because the option must match n, so it can be used with the lower problem and
    // not with the upper one of 24.
    Vec xtrue(30);
    for (std::size_t i = 0; i < xtrue.size(); ++i) {
        xtrue[i] = std::pow(0.8, double(i));
    }
    // Entries from -DBL_MAX to 0: once B is scaled, its smallest column's
    // norm is subnormal, and the bracket of sigma_min below it ran to 0.
    const Problem wide{true,
                       {-0x1.cp+2, -0.0, 0x1.fffffffffffffp+1023, 0x1p+590, 0.0, -0x1.fffffffffffffp+1023,
                        0x1.e7e3p+1, -0x1.9354p-2, -0x1.fffffffffffffp+1023, -0x1.4p+2},
                       {-0x1p+2, -0x1.3f688p+0, -0x1.fffffffffffffp+1023, -0x1.64d7p+0, -0x1.60c8p-2,
                        0x1.e03dp+1, -0x1.a166p-1, 0.0, -0x1p+1, 0x1.6201p+0},
                       {0x1.ee94p-1, 0x0.0000000000001p-1022, -0.0, 0x1p-1022, 0x1.fffffffffffffp+1023,
                        -0x1.cp+2, 0x1.b498p-1, -0x1p+994, 0.0, -0x1.59f1cp+1, -0x1.777bp+0}};
    // The target 1e-12 occurs twice on purpose. With strict set to 0 the choice still counts as
    // made; without that option the same target is a failure. The row with every option also shows
    // that options the rule has no use for are accepted beside those it needs. Failing rows are
    // counted by the test below.
    return {
        {"gcv", upper, "gcv", {}, 2},
        {"gcv, rows, nullity, weight",
         lower,
         "gcv",
         {{"rows", {80}}, {"nullity", {1}}, {"weight", {0.5}}},
         2},
        {"wgcv, adaptive", lower, "wgcv", {}, 2},
        {"wgcv, weight given", upper, "wgcv", {{"weight", {0.3}}}, 2},
        {"lcurve, range as a column", lower, "lcurve", {{"points", {37}}, {"range", {1e-8, 10}}}, 2},
        {"discrepancy", lower, "discrepancy", {{"target", {0.3 * bNorm}}}, 2},
        {"discrepancy, upper", upper, "discrepancy", {{"target", {0.05}}, {"tolerance", {1e-6}}}, 2},
        {"discrepancy unattained, not strict",
         lower,
         "discrepancy",
         {{"target", {1e-12}}, {"strict", {0}}},
         2},
        {"optimal", lower, "optimal", {{"xtrue", xtrue}, {"outside", {0.25}}}, 2},
        {"fixed, mu alone", upper, "fixed", {{"mu", {0.01}}}, 1},
        {"fixed", lower, "fixed", {{"mu", {0}}}, 2},
        {"follow search", lower, "gcv", {OptionValue::word("search", "follow"), {"previous", {1e-3}}}, 2},
        {"unrefined, threads", lower, "gcv", {{"refine", {0}}, {"threads", {3}}, {"points", {3}}}, 2},
        {"every option",
         lower,
         "lcurve",
         {{"target", {1}},
          {"weight", {1}},
          {"rows", {31}},
          {"nullity", {0}},
          {"range", {1e-10, 2}},
          {"points", {64}},
          {"tolerance", {1e-8}},
          {"refine", {1}},
          {"strict", {1}},
          {"xtrue", xtrue},
          {"outside", {0}},
          {"mu", {2}},
          {"threads", {1e9}},
          {"previous", {0}},
          OptionValue::word("search", "full")},
         2},
        {"n = 1", one, "gcv", {}, 2},
        {"n = 1, lower", decaying(true, 1, 1), "lcurve", {}, 2},
        {"wgcv, B across the double range", wide, "wgcv", {}, 2},
        // Choices that cannot be made: mu NaN, and info says why.
        {"B zero", zeroB, "gcv", {}, 2},
        {"b zero", zeroRhs, "lcurve", {}, 2},
        {"target above norm(b)", lower, "discrepancy", {{"target", {2 * bNorm}}}, 2},
        {"target below rho(0)", lower, "discrepancy", {{"target", {1e-12}}}, 2},
        {"no finite value", lower, "lcurve", {{"range", {1e300, 1e301}}}, 2},
    };
}

TEST(RegparamGateways, ChoicesAreTheCoresBitForBit)
{
    // Counts failed choices over the whole loop, so a case that stops failing, or starts to, is
    // noticed even though both sides would still agree with each other.
    int failures = 0;
    for (const Accepted& k : acceptedCases()) {
        for (bool rows : {false, true}) {
            SCOPED_TRACE(::testing::Message() << k.what << (rows ? ", as rows" : ""));
            const Problem& p = k.problem;
            // The direct call gets its settings from the same rule and option list as the module,
            // so any difference in the results comes from the gateway.
            const ChoiceSettings s = regparamModel::choiceSettings(k.rule, k.options);
            Grid grid(s.points);
            ChoiceResult r;
            // The size depends on the number of points and threads, so both are taken from the
            // settings and not from the defaults.
            Vec work(chooseWorkSize(p.lower, std::ptrdiff_t(p.gamma.size()), s.points, s.threads));
            // The return value 0 says that the computation ran; whether a mu was found is told by
            // r.failure. That is why the rows with no possible choice must pass this assertion
            // too.
            ASSERT_EQ(0, chooseMu(p.lower, std::ptrdiff_t(p.gamma.size()), p.gamma.data(),
                                  p.delta.empty() ? nullptr : p.delta.data(), p.b.data(), s, grid.view(), r,
                                  work.data()));

            Call call;
            addProblem(call, p, rows);
            call.add(call.inputs.add(hostCreateString(k.rule)));
            call.add(call.inputs.add(optionsArray(k.options)));
            HostCall result = hostCall(module(p.lower ? Lo : U), k.nlhs, call.args);
            ASSERT_FALSE(result.failed) << result.message;
            EXPECT_EQ(result.unclaimed, 0u);
            EXPECT_EQ(result.unfreed, 0u);
            EXPECT_FALSE(result.readMisclassed);
            call.expectUnchanged();
            ASSERT_EQ(result.outputs.size(), std::size_t(k.nlhs));
            // A failed choice is still a successful call: the expected mu is then NaN, and
            // sameDoubles has to accept NaN against NaN.
            const bool failed = r.failure != ChoiceFailure::none;
            failures += failed;
            EXPECT_TRUE(sameDoubles(hostValues(result.outputs[0]), {failed ? nan : r.chosen.mu}));
            if (k.nlhs == 2) {
                // A plain choice hands over the grid columns and no step decision; the hybrid test
                // below does the opposite.
                const regparamModel::InfoModel info = regparamModel::infoOf(r, &grid.columns, nullptr);
                // The helper describes the first thing that differs, so the empty string means
                // that the two agree.
                EXPECT_EQ(regparamModel::infoDifference(result.outputs[1], info), "");
            }
            hostDestroyOutputs(result);
        }
    }
    // A new row whose choice fails raises this number by two, since each row runs with gamma and
    // delta as columns and as rows.
    EXPECT_EQ(failures, 10);  // five cases, each twice
}

// Steps of a hybrid run: B_j the leading (j+1)-by-j block of one lower
// bidiagonal, b = [beta1; 0].  Each step is called with the rows the module
// gave for the steps before, and its outputs are hybridStep's on the same
// history.
struct HybridRun {
    const char* what;
    std::string rule;
    Options options;
    bool stops;  // the stopping rule ends the run before its last step
};

TEST(RegparamGateways, HybridStepsAreTheCoresWithTheirHistory)
{
    // The longest run; a run whose stopping rule does not fire takes all 40 steps.
    const std::ptrdiff_t J = 40;
    Problem p{true, {}, {}, {}};
    // Fills gamma and delta for the whole run; step j then uses the first j entries of each.
    noisyBidiagonal(J, p.gamma, p.delta);
    const double beta1 = 0.75;
    // The entries are powers of 0.7 with alternating sign. Their norm is about 1.40, less than the
    // values 1.5 and 2 given as xtrueNorm, as it must be for the projection of a vector onto
    // orthonormal columns.
    Vec c(static_cast<std::size_t>(J));  // V_j'*x_true of every step
    for (std::size_t i = 0; i < c.size(); ++i) {
        c[i] = std::pow(0.7, double(i)) * (i % 2 == 0 ? 1.0 : -1.0);
    }
    // Puts the full length into the run's options as a placeholder; each step cuts it to the size
    // it needs.
    const Vec xtrue(c);
    const std::vector<HybridRun> runs = {
        // G falls by half or more a step on this fixture and never rises:
        // flat against the step before at stoptol 0.7, never with window 1
        // alone.
        {"gcv", "gcv", {{"dataRows", {500}}, OptionValue::word("stop", "gcv"), {"stoptol", {0.7}}}, true},
        {"gcv, window 1",
         "gcv",
         {{"dataRows", {500}}, OptionValue::word("stop", "gcv"), {"window", {1}}, {"stoptol", {1e-12}}},
         false},
        {"wgcv adaptive",
         "wgcv",
         {{"dataRows", {500}}, OptionValue::word("stop", "gcv"), {"stoptol", {0.7}}},
         true},
        {"modgcv",
         "gcv",
         {{"dataRows", {500}}, {"modgcv", {1}}, OptionValue::word("stop", "gcv"), {"window", {1e300}}},
         false},
        {"discrepancy",
         "discrepancy",
         {{"dataRows", {60}}, {"target", {0.02}}, OptionValue::word("stop", "discrepancy")},
         true},
        {"fixed mu, stop discrepancy",
         "fixed",
         {{"dataRows", {60}}, {"mu", {1e-4}}, {"target", {0.02}}, OptionValue::word("stop", "discrepancy")},
         true},
        {"lsqr, change",
         "fixed",
         {{"dataRows", {60}}, {"mu", {0}}, OptionValue::word("stop", "change"), {"stoptol", {1e-3}}},
         true},
        {"optimal", "optimal", {{"dataRows", {60}}, {"xtrue", xtrue}, {"xtrueNorm", {2}}}, false},
        {"lcurve with the error",
         "lcurve",
         {{"dataRows", {60}}, {"xtrue", xtrue}, {"xtrueNorm", {1.5}}, {"points", {50}}, {"threads", {2}}},
         false},
    };
    for (const HybridRun& run : runs) {
        SCOPED_TRACE(run.what);
        Vec history;  // (j-1)-by-13, column-major
        regparamModel::InfoModel lastInfo;
        double lastMu = 0.0;
        bool stopped = false;
        // Declared outside the loop because it is read afterwards. The increment also runs after
        // the step that stops, so on leaving the loop j - 1 is the number of steps done in either
        // case.
        std::ptrdiff_t j = 1;
        for (; j <= J && !stopped; ++j) {
            SCOPED_TRACE(::testing::Message() << "step " << j);
            const Vec gamma(p.gamma.begin(), p.gamma.begin() + j),
                delta(p.delta.begin(), p.delta.begin() + j);
            // B_j has j + 1 rows, so b grows by one zero at each step.
            Vec b(std::size_t(j + 1), 0.0);
            b[0] = beta1;
            Options options = run.options;
            for (OptionValue& v : options) {
                if (v.name == "xtrue") {
                    // The option must have as many entries as B_j has columns, so step j gets the
                    // first j of them.
                    v.numbers.assign(c.begin(), c.begin() + j);
                }
            }
            const HybridSettings h = regparamModel::hybridSettings(run.rule, options);
            // Prefilled with -1 so that a column the step does not write would differ from the row
            // the module returns.
            Vec row(historyColumns, -1.0), work(hybridStepWorkSize(j, h.choice.points, h.choice.threads));
            HybridDecision decision;
            ChoiceResult r;
            // At the first step there is no row to pass, and the history pointer is null.
            ASSERT_EQ(0, hybridStep(j, gamma.data(), delta.data(), b.data(), h,
                                    j > 1 ? history.data() : nullptr, row.data(), decision, r, work.data()));
            ASSERT_EQ(r.failure, ChoiceFailure::none);

            Call call;
            // Even steps pass gamma and delta as rows, odd ones as columns, so a single run covers
            // both orientations.
            addProblem(call, Problem{true, gamma, delta, b}, j % 2 == 0);
            call.add(call.inputs.add(hostCreateString(run.rule)));
            call.add(call.inputs.add(optionsArray(options)));
            // Step 1 passes a 0-by-0 array, which still counts as a history: six inputs select the
            // step, whatever the sixth holds.
            call.add(
                call.inputs.add(hostCreateMatrix(std::size_t(j - 1), j > 1 ? historyColumns : 0, history)));
            HostCall result = hostCall(module(Lo), 3, call.args);
            ASSERT_FALSE(result.failed) << result.message;
            EXPECT_EQ(result.unclaimed, 0u);
            EXPECT_EQ(result.unfreed, 0u);
            call.expectUnchanged();
            EXPECT_TRUE(sameDoubles(hostValues(result.outputs[0]), {r.chosen.mu}));
            // Without grid columns and with the decision, as info has it for a step.
            const regparamModel::InfoModel info = regparamModel::infoOf(r, nullptr, &decision);
            EXPECT_EQ(regparamModel::infoDifference(result.outputs[1], info), "");
            // Kept past the loop: the single call further down must end with the same mu and info
            // as the last step taken here.
            lastInfo = info;
            lastMu = r.chosen.mu;
            ASSERT_EQ(mxGetM(result.outputs[2]), 1u);
            ASSERT_EQ(mxGetN(result.outputs[2]), std::size_t(historyColumns));
            // Copied out before the outputs are destroyed, because the next history is built from
            // what the module returned and not from the direct result.
            const Vec given = hostValues(result.outputs[2]);
            EXPECT_TRUE(sameDoubles(given, row));
            hostDestroyOutputs(result);

            // The next history: these rows and this one.
            Vec next(std::size_t(j * historyColumns));
            // The columns lie one after another, so one more row moves the old entries. At step 3
            // the first entry of the second column goes from index 0 + 1*2 = 2 to 0 + 1*3 = 3, and
            // the new row's entry in that column lands at 2 + 1*3 = 5.
            for (int col = 0; col < historyColumns; ++col) {
                for (std::ptrdiff_t i = 0; i < j - 1; ++i) {
                    next[std::size_t(i + col * j)] = history[std::size_t(i + col * (j - 1))];
                }
                next[std::size_t(j - 1 + col * j)] = given[std::size_t(col)];
            }
            // From here on history has j rows, and the index functions below rely on that.
            history.swap(next);
            stopped = decision.stop;
            if (stopped) {
                // What the stop means, on the rows: the first step within
                // the target; the smallest G of the run.
                const std::ptrdiff_t steps = j;
                // Uses j rows as the column stride, which is right only after the swap above. Both
                // the step and the column count from zero.
                auto at = [&](std::ptrdiff_t i, int col) { return history[std::size_t(i + col * steps)]; };
                // Falls back to 0 for runs without a target; such runs do not stop by discrepancy,
                // so the fallback is not used in a check.
                const double target = regparamModel::scalarOption(options, "target", 0.0);
                if (decision.reason == HybridStop::discrepancy) {
                    // A fixed mu: the first step within the target; a rule
                    // that chooses mu: the first within it whose solution
                    // at its mu has settled (change below 1e-4).
                    const bool settles = run.rule != "fixed";
                    for (std::ptrdiff_t i = 0; i + 1 < steps; ++i) {
                        // The small factor forgives rounding where the residual lies right at the
                        // target.
                        const bool within = at(i, historyRho) <= target * (1 + 1e-12);
                        // No step before the last may have met the stopping condition. The
                        // comparison is negated instead of turned round so that a NaN change
                        // counts as not settled; written as change >= 1e-4 it would make such a
                        // step fail.
                        EXPECT_TRUE(!within || (settles && !(at(i, historyChange) < 1e-4)))
                            << "step " << i + 1;
                    }
                    EXPECT_LE(at(steps - 1, historyRho), target * (1 + 1e-12));
                    EXPECT_TRUE(!settles || at(steps - 1, historyChange) < 1e-4);
                }
                // The best step is a row index into the history, so its G can be compared directly
                // with every row, the last included.
                if (decision.reason == HybridStop::gcv) {
                    for (std::ptrdiff_t i = 0; i < steps; ++i) {
                        EXPECT_GE(at(i, historyG), at(decision.best, historyG)) << "step " << i + 1;
                    }
                }
                // The reason must be the one the run asked for, compared as the word used in the
                // options.
                EXPECT_EQ(regparamModel::stopWord(decision.reason),
                          regparamModel::textOption(options, "stop", ""));
            }
        }
        // Catches both a run that should stop and reaches step 40, and one that should go on and
        // stops early.
        EXPECT_EQ(stopped, run.stops) << "after " << j - 1 << " steps";

        // The same run in one call on all J columns, from no history and
        // from the first few rows: the rows to the stop bit for bit, and
        // the last step's mu and info.
        const std::ptrdiff_t steps = j - 1;
        // The number of given rows must be below the number of steps the run took, because the
        // expected output is sized by their difference.
        for (const std::ptrdiff_t done : {std::ptrdiff_t(0), std::ptrdiff_t(3)}) {
            SCOPED_TRACE(::testing::Message() << "one call after " << done << " rows");
            Vec b(std::size_t(J + 1), 0.0), given(std::size_t(done * historyColumns));
            b[0] = beta1;
            for (int col = 0; col < historyColumns; ++col) {
                for (std::ptrdiff_t i = 0; i < done; ++i) {
                    // Takes the first rows of the finished history; the stride changes from steps
                    // to done, so the rows are copied entry by entry and not as a block.
                    given[std::size_t(i + col * done)] = history[std::size_t(i + col * steps)];
                }
            }
            Options options = run.options;
            for (OptionValue& v : options) {
                if (v.name == "xtrue") {
                    // B now has all J columns, so the option gets its full length again.
                    v.numbers = c;
                }
            }
            Call call;
            addProblem(call, Problem{true, p.gamma, p.delta, b}, false);
            call.add(call.inputs.add(hostCreateString(run.rule)));
            call.add(call.inputs.add(optionsArray(options)));
            call.add(
                call.inputs.add(hostCreateMatrix(std::size_t(done), done > 0 ? historyColumns : 0, given)));
            HostCall result = hostCall(module(Lo), 3, call.args);
            ASSERT_FALSE(result.failed) << result.message;
            EXPECT_EQ(result.unclaimed, 0u);
            EXPECT_EQ(result.unfreed, 0u);
            call.expectUnchanged();
            // A run that stops early must report the mu of the step where it stopped, even though
            // columns for later steps were passed.
            EXPECT_TRUE(sameDoubles(hostValues(result.outputs[0]), {lastMu}));
            EXPECT_EQ(regparamModel::infoDifference(result.outputs[1], lastInfo), "");
            // The module returns just the rows it computed: not those handed in, and none past the
            // stop. A run that takes all 40 steps and starts from 3 given rows returns 37.
            ASSERT_EQ(mxGetM(result.outputs[2]), std::size_t(steps - done));
            ASSERT_EQ(mxGetN(result.outputs[2]), std::size_t(historyColumns));
            Vec expected(std::size_t((steps - done) * historyColumns));
            for (int col = 0; col < historyColumns; ++col) {
                for (std::ptrdiff_t i = done; i < steps; ++i) {
                    // Row i of the full history becomes row i - done, with the shorter stride of
                    // the returned block.
                    expected[std::size_t(i - done + col * (steps - done))] =
                        history[std::size_t(i + col * steps)];
                }
            }
            EXPECT_TRUE(sameDoubles(hostValues(result.outputs[2]), expected));
            hostDestroyOutputs(result);
        }
    }
}

TEST(RegparamGateways, AStepThatCannotChooseSaysWhyInInfo)
{
    // B_2 zero at step 2: mu and the row NaN, info names gamma.
    Call call;
    // With n = 2 and one history row this is the second step. Zero is a valid finite value, so the
    // input checks pass and the failure arises in the step.
    addProblem(call, Problem{true, {0, 0}, {0, 0}, {1, 0, 0}}, false);
    call.add(call.inputs.add(hostCreateString("gcv")));
    call.add(call.inputs.add(optionsArray({{"dataRows", {9}}})));
    // The contents of the earlier row do not matter here; its shape makes the call a valid step 2.
    call.add(call.inputs.add(hostCreateMatrix(1, historyColumns, Vec(historyColumns, 0.5))));
    HostCall result = hostCall(module(Lo), 3, call.args);
    ASSERT_FALSE(result.failed) << result.message;
    EXPECT_TRUE(std::isnan(hostValues(result.outputs[0])[0]));
    EXPECT_EQ(hostString(hostField(result.outputs[1], "failure")), "gamma");
    EXPECT_EQ(hostString(hostField(result.outputs[1], "message")),
              "gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen.");
    // With no mu chosen there is nothing to say about how it was found.
    EXPECT_EQ(hostString(hostField(result.outputs[1], "how")), "");
    for (double v : hostValues(result.outputs[2])) {
        EXPECT_TRUE(std::isnan(v));
    }
    hostDestroyOutputs(result);

    // Steps 1 to 3 in one call: the first fails, and its row alone returns.
    Call run;
    addProblem(run, Problem{true, {0, 0, 0}, {0, 0, 0}, {1, 0, 0, 0}}, false);
    run.add(run.inputs.add(hostCreateString("gcv")));
    run.add(run.inputs.add(optionsArray({{"dataRows", {9}}})));
    // The empty history asks for the run to start at step 1.
    run.add(run.inputs.add(hostCreateMatrix(0, 0, Vec())));
    // The variable is used again, which is fine because the outputs of the first call were
    // destroyed just before.
    result = hostCall(module(Lo), 3, run.args);
    ASSERT_FALSE(result.failed) << result.message;
    EXPECT_EQ(hostString(hostField(result.outputs[1], "failure")), "gamma");
    // Three steps were due and one row comes back: the run ends at the step that cannot choose,
    // and its row of NaN is still returned.
    ASSERT_EQ(mxGetM(result.outputs[2]), 1u);
    ASSERT_EQ(mxGetN(result.outputs[2]), std::size_t(historyColumns));
    for (double v : hostValues(result.outputs[2])) {
        EXPECT_TRUE(std::isnan(v));
    }
    hostDestroyOutputs(result);
}

TEST(RegparamGateways, NoMemoryForTheWorkRaisesAndLeavesNothing)
{
    const Problem p = decaying(true, 3000, 8);
    // One thread and a given number of points make the size of the buffer a known number that the
    // lines below can compute.
    const Options plain = {{"points", {2000}}, {"threads", {1}}};
    const Options step = {{"points", {2000}}, {"threads", {1}}, {"dataRows", {5000}}};
    // The work of the choice and the eight grid columns come from a single allocation: 8 * 2000 =
    // 16000 doubles are added to the work size, then turned into bytes.
    const std::size_t plainBytes = (chooseWorkSize(true, 3000, 2000, 1, ChoiceRule::gcv) + 8 * 2000) *
                                   sizeof(double);
    // A step needs two blocks of 3000 history rows beside its work and no grid columns.
    const std::size_t stepBytes = (hybridStepWorkSize(3000, 2000, 1, ChoiceRule::gcv) +
                                   2 * 3000 * historyColumns) *
                                  sizeof(double);
    for (bool isStep : {false, true}) {
        // The first limit refuses requests of the buffer's own size and larger; the second refuses
        // any request of at least one byte. The call has to fail in the same way for both.
        for (std::size_t limit : {isStep ? stepBytes : plainBytes, std::size_t(1)}) {
            SCOPED_TRACE(::testing::Message()
                         << (isStep ? "step" : "choice") << ", allocations from " << limit);
            Call call;
            addProblem(call, p, false);
            call.add(call.inputs.add(hostCreateString("gcv")));
            call.add(call.inputs.add(optionsArray(isStep ? step : plain)));
            if (isStep) {
                // 2999 rows for n = 3000 make this the last step, so a single step is asked for.
                call.add(
                    call.inputs.add(hostCreateMatrix(2999, historyColumns, Vec(2999 * historyColumns, 0.5))));
            }
            // Set after the inputs are built and lifted right after the call, so the limit touches
            // neither the test's own arrays nor the checks.
            hostFailAllocationsFrom(limit);
            HostCall result = hostCall(module(Lo), isStep ? 3 : 2, call.args);
            hostFailAllocationsFrom(0);
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.message, "Out of memory.");
            // The buffer has to be obtained before any output is created; otherwise a created
            // array would be counted here.
            EXPECT_EQ(result.created, 0u);
            EXPECT_EQ(result.unfreed, 0u);
            EXPECT_TRUE(result.outputs.empty());
            hostDestroyOutputs(result);
        }
    }
    // A limit just above the buffer lets the call through.
    Call call;
    addProblem(call, p, false);
    call.add(call.inputs.add(hostCreateString("gcv")));
    call.add(call.inputs.add(optionsArray(plain)));
    // Together with the failing case at plainBytes this fixes the size exactly: some request is at
    // least that large, and none is larger by even one byte. A change to the buffer's layout
    // therefore needs the same change in the formula above.
    hostFailAllocationsFrom(plainBytes + 1);
    HostCall result = hostCall(module(Lo), 2, call.args);
    hostFailAllocationsFrom(0);
    EXPECT_FALSE(result.failed) << result.message;
    hostDestroyOutputs(result);
}

}  // namespace
