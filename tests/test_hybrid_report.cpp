// SPDX-License-Identifier: BSD-3-Clause
//
// A hybrid run's bookkeeping (hybridReport.h): the stopping rule chosen for
// each method, the steps of full reorthogonalisation, and the texts of a
// finished run in both hosts' spelling, character for character; then the
// module bandqrHybridReport through the embedded host: its errors, and that
// it returns the kernel's decisions and the history's columns.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "hybridReport.h"
#include "hybridStep.h"
#include "testing.h"

using namespace bandqr;

namespace {

// Checks the decisions and texts of a hybrid run at two levels. The first tests call the kernel
// functions directly: the stop rule, the number of fully reorthogonalised steps, and the report
// that hybridRunReport makes from a HybridRunEnd. ThreeSteps supplies the history for those
// reports; a HybridRunEnd only points into it, so the ThreeSteps object must outlive the run and
// later edits to its vectors show in the next report. The gateway tests then pass structs written
// as text to bandqrHybridReport and compare what comes back with the kernel's values.
constexpr double inf = std::numeric_limits<double>::infinity();
// NaN is not equal to itself, so the tests look for it through the text it is printed as.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(HybridReport, StopRuleByMethodNoiseAndOldTolerance)
{
    struct Case {
        const char* method;
        // Null and an empty string both stand for no rule given: "gcv" with "" still gets its rule
        // from the method.
        const char* given;
        double tol;
        bool noise;
        const char* rule;
    };
    // The rows fix an order of precedence. A rule that is given wins, even "none" against a
    // tolerance of 1e-3; next, a positive tolerance selects "change" whatever the method; last,
    // the method decides. Of the methods, "fixed" is the one whose rule turns on the noise:
    // "discrepancy" when it is known, "gcv" when not.
    const Case cases[] = {
        {"wgcv", nullptr, 0, false, "gcv"},       {"gcv", "", 0, true, "gcv"},
        {"modgcv", nullptr, 0, false, "gcv"},     {"discrepancy", nullptr, 0, true, "discrepancy"},
        {"lcurve", nullptr, 0, false, "none"},    {"optimal", nullptr, 0, true, "none"},
        {"fixed", nullptr, 0, false, "gcv"},      {"fixed", nullptr, 0, true, "discrepancy"},
        {"wgcv", nullptr, 1e-3, false, "change"}, {"lcurve", nullptr, 1e-3, false, "change"},
        {"wgcv", "none", 1e-3, false, "none"},    {"optimal", "discrepancy", 0, true, "discrepancy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + (c.given ? c.given : "null"));
        EXPECT_STREQ(hybridStopRule(c.method, c.given, c.tol, c.noise), c.rule);
    }
}

// The expected count is the cost divided by rows + columns, rounded up, with a floor of 100. In
// the last case 2^60 + 3 is divided by 3: 2^60 leaves remainder 1, so the quotient is 2^60/3 + 1
// and rounding up makes it + 2. A double would drop the added 3 and give one less.
TEST(HybridReport, FullReorthogonalisationWhileItCostsLessThanTheProducts)
{
    EXPECT_EQ(fullReorthogonalisationSteps(-1, 5000, 5000), 100);   // cost unknown
    EXPECT_EQ(fullReorthogonalisationSteps(40000, 200, 200), 100);  // 100 exactly
    // 50001 / 500 = 100.002, just over the floor, so this tells rounding up from truncating, which
    // would give 100.
    EXPECT_EQ(fullReorthogonalisationSteps(50001, 250, 250), 101);  // rounded up
    EXPECT_EQ(fullReorthogonalisationSteps(1000000, 1000, 1000), 500);
    EXPECT_EQ(fullReorthogonalisationSteps(10, 3, 3), 100);  // at least 100
    // rows + columns is 0 here, so the count must not come from a plain division.
    EXPECT_EQ(fullReorthogonalisationSteps(0, 0, 0), 100);   // an empty A
    // In integers beyond 2^53, where a double would round.
    EXPECT_EQ(fullReorthogonalisationSteps((std::int64_t(1) << 60) + 3, 1, 2),
              (std::int64_t(1) << 60) / 3 + 2);
}

// A run of three steps: step 2 returned.
struct ThreeSteps {
    // Step 2, index 1, has the smallest G and the smallest error, so it is a believable step to
    // return although rho falls further at step 3. Tests that need another outcome change element
    // 1, the one the report reads.
    std::vector<double> mu{0.5, 0.25, 0.125}, rho{3.0, 2.0, 1.5}, G{1e-3, 5e-4, 6e-4}, error{0.5, 0.4, 0.45},
        unattained{0, 0, 0}, collapsed{0, 0, 0};
    // Fills in what the tests have in common. error, tolSetRule, kGiven and residualNorm are left
    // as HybridRunEnd sets them, and a test that needs one assigns it afterwards. The result holds
    // pointers to this object's vectors, not copies.
    HybridRunEnd end(HybridHost host, const char* method, const char* rule, const char* ended)
    {
        HybridRunEnd r;
        r.host = host;
        r.method = method;
        r.rule = rule;
        r.ended = ended;
        // Handed through as the message when a run ends with "beta", with "b", or with "k" while
        // kGiven is set. Endings such as "rule", "size" or "callback" have texts of their own.
        r.endedMessage = "3 steps, as requested.";
        r.steps = 3;
        // Zero-based: 1 is the second step. Messages say "step 2", and the Python spelling adds
        // "(best = 1)" for use as an index.
        r.best = 1;
        r.rows = 100;
        r.columns = 80;
        // Below the three values of rho, 3, 2 and 1.5, so no step meets the discrepancy unless a
        // test lowers one.
        r.target = 1.25;
        r.stoptol = 1e-6;
        r.window = 3;
        r.mu = mu.data();
        r.rho = rho.data();
        r.G = G.data();
        r.unattained = unattained.data();
        r.collapsed = collapsed.data();
        return r;
    }
};

// Turns the out-parameter into a return value so that a test can read a field in one expression. A
// text taken from such a temporary report has to be used before that expression ends.
HybridRunReport reportOf(const HybridRunEnd& run)
{
    HybridRunReport r;
    hybridRunReport(run, r);
    return r;
}

TEST(HybridReport, StopMessagesInEachHostsSpelling)
{
    ThreeSteps run;
    struct Case {
        HybridHost host;
        const char* method;
        const char* rule;
        const char* ended;
        // Changes the name of the stop and not the message: the same "change" ending is reported
        // as "tol" when the tolerance chose the rule and as "change" otherwise.
        bool tolSetRule;
        // Matters when the run ends with "k": steps the caller asked for are "as requested", while
        // a default limit is "the most allowed".
        bool kGiven;
        const char* stop;
        const char* message;
    };
    const HybridHost M = HybridHost::matlab, P = HybridHost::python;
    // The two discrepancy rows differ by method as well as host. With "fixed", the first step to
    // meet the target ends the run; with "discrepancy", the text also says that the solution has
    // settled at its mu.
    const Case cases[] = {
        {M, "wgcv", "gcv", "rule", false, false, "gcv",
         "3 steps: the GCV function of the whole problem stopped improving (flat to 1e-06, or no new minimum "
         "for 3 "
         "steps); step 2 has its smallest value."},
        {P, "wgcv", "gcv", "rule", false, false, "gcv",
         "3 steps: the GCV function of the whole problem stopped improving (flat to 1e-06, or no new minimum "
         "for 3 "
         "steps); step 2 (best = 1) has its smallest value."},
        {M, "fixed", "discrepancy", "rule", false, true, "discrepancy",
         "3 steps: step 3 is the first whose solution meets rho <= tau*noise = 1.25."},
        {P, "discrepancy", "discrepancy", "rule", false, true, "discrepancy",
         "3 steps: step 3's solution meets rho <= tau*noise = 1.25 and has settled at its mu (a change below "
         "1e-4 "
         "from the step before)."},
        {M, "gcv", "change", "rule", true, false, "tol",
         "3 steps: the relative change of x fell below 1e-06."},
        {M, "gcv", "change", "rule", false, false, "change",
         "3 steps: the relative change of x fell below 1e-06."},
        {P, "gcv", "gcv", "callback", false, false, "callback",
         "3 steps: the callback raised StopIteration; step 2 (best = 1) is the rule's best so far."},
        {M, "gcv", "gcv", "k", false, false, "k", "3 steps, the most allowed."},
        {M, "gcv", "gcv", "k", false, true, "k", "3 steps, as requested."},
        {P, "gcv", "gcv", "size", false, false, "size", "3 steps: no more exist for a 100-by-80 A."},
        {P, "gcv", "gcv", "beta", false, false, "beta", "3 steps, as requested."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.ended + (c.host == M ? " matlab" : " python"));
        // run is not changed by the loop, so one object serves the whole table; the two flags are
        // set here because end() does not take them.
        HybridRunEnd end = run.end(c.host, c.method, c.rule, c.ended);
        end.tolSetRule = c.tolSetRule;
        end.kGiven = c.kGiven;
        const HybridRunReport r = reportOf(end);
        EXPECT_STREQ(r.stop, c.stop);
        EXPECT_STREQ(r.message, c.message);
    }
}

TEST(HybridReport, FinalLineNamesTheStepReturnedAndSpellsNonFiniteValuesAsTheHostDoes)
{
    ThreeSteps run;
    // One run is changed stage by stage below, so an expected text depends on the edits before it
    // and the stages cannot be reordered freely.
    HybridRunEnd end = run.end(HybridHost::matlab, "wgcv", "gcv", "rule");
    EXPECT_STREQ(reportOf(end).finalLine,
                 "bandqr_hybrid: 3 steps (stop 'gcv'), step 2 returned: mu = 0.25, rho = 2, G = 0.0005");
    // Pointing error at the history is what adds ", error 0.4"; without it the line ends after G.
    end.error = run.error.data();
    EXPECT_STREQ(
        reportOf(end).finalLine,
        "bandqr_hybrid: 3 steps (stop 'gcv'), step 2 returned: mu = 0.25, rho = 2, G = 0.0005, error 0.4");
    // end already points at these vectors, so the next report sees the new values without another
    // call to end(). The same two values are then printed as nan and inf for Python and as NaN and
    // Inf for MATLAB.
    run.G[1] = inf;
    run.rho[1] = nan;
    end.host = HybridHost::python;
    EXPECT_STREQ(reportOf(end).finalLine,
                 "hybrid: 3 steps (stop 'gcv'), step 2 returned (best = 1): mu = 0.25, "
                 "rho = nan, G = inf, error 0.4");
    end.host = HybridHost::matlab;
    EXPECT_STREQ(
        reportOf(end).finalLine,
        "bandqr_hybrid: 3 steps (stop 'gcv'), step 2 returned: mu = 0.25, rho = NaN, G = Inf, error 0.4");
    // With no step taken, the line is the prefix and endedMessage alone, although best and the
    // history pointers are still set: nothing of a step may be printed.
    end.steps = 0;
    end.ended = "b";
    end.endedMessage = "no step: b = 0.";
    const HybridRunReport none = reportOf(end);
    EXPECT_STREQ(none.finalLine, "bandqr_hybrid: no step: b = 0.");
    EXPECT_EQ(none.warningCount, 0);
}

TEST(HybridReport, WarningsOfARunThatEndedBadly)
{
    // The expected texts leave out the prefix, which is "bandqr_hybrid: " for MATLAB and "hybrid:
    // " for Python, so that one string serves both hosts.
    const std::string unattained =
        "no step of the 3 meets the discrepancy rho <= tau*noise = 1.25 (rho = 2 at step 2, the step "
        "returned): its "
        "x is not regularised by the principle; more steps or a larger noise may meet it (info.unattained).";
    const std::string maxsteps =
        "3 steps, the most allowed. The stopping rule 'gcv' had not ended the run: more "
        "steps (k) may give a better x (info.maxsteps).";
    // Must start with "the wgcv": a block below cuts off that many characters to put another
    // method's name in front.
    const std::string collapse =
        "the wgcv choice mu = 0.25 at step 2, the step returned, has collapsed to the projected problem's "
        "unregularised end (its damping fell to below a hundredth of the earlier steps'): x may fit the "
        "noise; a "
        "stopping rule or fewer steps avoid it (info.collapsed).";
    {
        ThreeSteps run;  // at its most steps, more exist: maxsteps
        // Three conditions meet here: the run ended at its step limit, it had a rule that could
        // have ended it, and 3 is less than the smaller of 100 and 80, so further steps exist.
        const HybridRunReport r = reportOf(run.end(HybridHost::matlab, "wgcv", "gcv", "k"));
        EXPECT_TRUE(r.maxsteps);
        // Fatal, since the next lines read warnings[0].
        ASSERT_EQ(r.warningCount, 1);
        EXPECT_STREQ(r.warnings[0].id, "maxsteps");
        EXPECT_EQ(r.warnings[0].text, "bandqr_hybrid: " + maxsteps);
    }
    // Each triple takes away one condition of the maxsteps warning: 3 rows, then 3 columns, make
    // step 3 the last that exists, and "none" leaves no rule that could have stopped the run.
    for (const auto& [rows, columns, rule] :
         {std::tuple{3, 80, "gcv"}, std::tuple{100, 3, "gcv"}, std::tuple{100, 80, "none"}}) {
        ThreeSteps run;  // no more steps exist, or no rule to end the run
        HybridRunEnd end = run.end(HybridHost::matlab, "wgcv", rule, "k");
        end.rows = rows;
        end.columns = columns;
        const HybridRunReport r = reportOf(end);
        EXPECT_FALSE(r.maxsteps);
        EXPECT_EQ(r.warningCount, 0);
    }
    {
        ThreeSteps run;  // the discrepancy rule unattained at the step returned; its choice collapsed
        run.unattained[1] = 1;
        run.collapsed[1] = 1;
        // The method is "discrepancy" but the stop rule is "gcv", so the first warning comes from
        // the unattained flag of the step returned, index 1.
        const HybridRunReport r = reportOf(run.end(HybridHost::python, "discrepancy", "gcv", "rule"));
        // The order counts as well as the number: unattained comes before collapse.
        ASSERT_EQ(r.warningCount, 2);
        EXPECT_STREQ(r.warnings[0].id, "unattained");
        EXPECT_EQ(r.warnings[0].text, "hybrid: " + unattained);
        EXPECT_STREQ(r.warnings[1].id, "collapse");
        // The collapse text names the method, so "the wgcv" is cut from the shared string and
        // replaced by "the discrepancy".
        EXPECT_EQ(r.warnings[1].text, "hybrid: the discrepancy" + collapse.substr(std::strlen("the wgcv")));
    }
    {
        ThreeSteps
            run;  // the discrepancy stop under another rule: unattained where rho is above the target ...
        // The unattained flags are all 0 here; the warning follows from rho = 2 being above the
        // target 1.25 at the step returned.
        const HybridRunReport r = reportOf(run.end(HybridHost::matlab, "wgcv", "discrepancy", "size"));
        ASSERT_EQ(r.warningCount, 1);
        EXPECT_STREQ(r.warnings[0].id, "unattained");
        EXPECT_EQ(r.warnings[0].text, "bandqr_hybrid: " + unattained);
        // ... met exactly, or stopped by it: none.
        run.rho[1] = 1.25;
        // Equality meets the target: rho = 1.25 against 1.25 gives no warning.
        EXPECT_EQ(reportOf(run.end(HybridHost::matlab, "wgcv", "discrepancy", "size")).warningCount, 0);
        run.rho[1] = 2.0;
        // rho is back above the target, but the rule itself ended the run, and that alone must
        // keep the warning away.
        EXPECT_EQ(reportOf(run.end(HybridHost::matlab, "wgcv", "discrepancy", "rule")).warningCount, 0);
    }
    {
        ThreeSteps run;  // a prior that fits the data: no step, the one warning
        HybridRunEnd end = run.end(HybridHost::matlab, "discrepancy", "discrepancy", "fitted");
        // Set with residualNorm because a fitted prior ends the run before any step. The message
        // compares tau*noise = 1.25 with that norm, 0.5, and uses nothing from the history.
        end.steps = 0;
        end.residualNorm = 0.5;
        const HybridRunReport r = reportOf(end);
        const std::string message =
            "no step: tau*noise = 1.25 is not below the residual norm 0.5 of x0 and the null "
            "space of L, so x = x0 + x_N fits the data (mu = Inf).";
        EXPECT_EQ(r.message, message);
        EXPECT_STREQ(r.stop, "fitted");
        // The same sentence serves as message, final line and warning; the last two add the host's
        // prefix.
        EXPECT_EQ(r.finalLine, "bandqr_hybrid: " + message);
        ASSERT_EQ(r.warningCount, 1);
        EXPECT_STREQ(r.warnings[0].id, "fitted");
        EXPECT_EQ(r.warnings[0].text, "bandqr_hybrid: " + message);
    }
}

TEST(HybridReport, LongMessagesAreCutNotOverrun)
{
    ThreeSteps run;
    // Three times the capacity, so the text cannot fit whatever value hybridTextCapacity has.
    const std::string longMessage(3 * hybridTextCapacity, 'x');
    HybridRunEnd end = run.end(HybridHost::matlab, "wgcv", "gcv", "k");
    // Needed for the long text to be used at all: without it a "k" ending writes its own short
    // message.
    end.kGiven = true;
    end.endedMessage = longMessage.c_str();
    const HybridRunReport r = reportOf(end);
    // The length is one less than the capacity because the terminating zero takes the last place.
    // The warning is cut to the same length, though it puts a prefix before the message.
    EXPECT_EQ(std::strlen(r.message), hybridTextCapacity - 1);
    EXPECT_EQ(std::strlen(r.warnings[0].text), hybridTextCapacity - 1);
}

// A run about to start: it has no ended field, and the module answers with the rule, the number of
// full steps and the history's column numbers. 40000 / (200 + 200) = 100, so the expected
// fullSteps is exactly 100.
const char* const startRun =
    "{method='wgcv',stop=[],tol=[0],noise=[0],kGiven=[0],cost=[40000],rows=[200],columns=[200]}";

TEST(HybridReportGateway, ErrorsInOrderAndCreateNothing)
{
    // Most structs stop at the field under test. The fields after it are missing, so the expected
    // message also shows that checking goes in order and ends at the first fault. A missing field
    // gets the same message as a bad value: the row without tolSetRule is told that it must be 0
    // or 1. The last row is complete but for best = 2 with one step, which shows that best counts
    // from 1 in this struct.
    const ErrorCase cases[] = {
        {"bandqrHybridReport", 1, {}, "bandqrHybridReport requires one input argument."},
        {"bandqrHybridReport", 0, {startRun}, "bandqrHybridReport requires one output argument."},
        {"bandqrHybridReport", 1, {"[1]"}, "run must be a 1-by-1 struct."},
        {"bandqrHybridReport", 1, {"{}"}, "run.method must be a char row."},
        {"bandqrHybridReport", 1, {"{method=''}"}, "run.method must be a char row."},
        {"bandqrHybridReport", 1, {"{method='gcv',stop=[1]}"}, "run.stop must be a char row or []."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',stop=[],tol=[nan]}"},
         "run.tol must be a finite real double scalar."},
        {"bandqrHybridReport", 1, {"{method='gcv',stop=[],tol=[0],noise=[2]}"}, "run.noise must be 0 or 1."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',stop=[],tol=[0],noise=[0],kGiven=[0],cost=[-2]}"},
         "run.cost must be an integer >= -1."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',stop=[],tol=[0],noise=[0],kGiven=[0],cost=[1],rows=[1.5]}"},
         "run.rows must be an integer >= 0."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',rule='gcv',ended='k',endedMessage='',steps=[1]}"},
         "run.tolSetRule must be 0 or 1."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',rule='gcv',ended='k',endedMessage='',tolSetRule=[0],kGiven=[0],steps=[2],best=[1],"
          "rows=[5],columns=[5],target=[0],stoptol=[1e-6],window=[3],residualNorm=[1],hasError=[0],history=["
          "1 2]}"},
         "run.history must be a real double steps-by-13 matrix."},
        {"bandqrHybridReport",
         1,
         {"{method='gcv',rule='gcv',ended='k',endedMessage='',tolSetRule=[0],kGiven=[0],steps=[1],best=[2],"
          "rows=[5],columns=[5],target=[0],stoptol=[1e-6],window=[3],residualNorm=[1],hasError=[0],"
          "history=[1 2 3 4 5 6 7 8 9 10 11 12 13]}"},
         "run.best must be a step from 1 to run.steps."},
    };
    for (const ErrorCase& k : cases) {
        expectRefused(k, makeInput);
    }
}

TEST(HybridReportGateway, ReturnsTheKernelsDecisions)
{
    {
        Inputs inputs;
        HostCall call = hostCall(module("bandqrHybridReport"), 1, {makeInput(inputs, startRun)});
        ASSERT_FALSE(call.failed) << call.message;
        // Borrowed from the call's outputs, as are the fields read from it, so the outputs are
        // destroyed after the last check.
        const mxArray* r = call.outputs[0];
        EXPECT_EQ(hostString(mxGetField(r, 0, "rule")), "gcv");
        EXPECT_EQ(hostValues(mxGetField(r, 0, "unbounded")), std::vector<double>{1.0});
        EXPECT_EQ(hostValues(mxGetField(r, 0, "fullSteps")), std::vector<double>{100.0});
        const mxArray* c = mxGetField(r, 0, "columns");
        // The kernel numbers the history's columns from 0 and MATLAB from 1, hence the + 1 in this
        // and the next two checks.
        EXPECT_EQ(hostValues(mxGetField(c, 0, "mu")), std::vector<double>{historyMu + 1.0});
        EXPECT_EQ(hostValues(mxGetField(c, 0, "error")), std::vector<double>{historyError + 1.0});
        EXPECT_EQ(hostValues(mxGetField(c, 0, "collapsed")), std::vector<double>{historyCollapsed + 1.0});
        // Ties the struct to the kernel's column count: a column added to one and not to the other
        // fails here.
        EXPECT_EQ(mxGetNumberOfFields(c), static_cast<int>(historyColumns));
        hostDestroyOutputs(call);
    }
    {
        // One step, collapsed, at its most steps: the kernel's message and warnings with MATLAB's ids.
        std::string history = "[0.25 2 1 0.0005 1 1 0.4 nan 0 0 0 1 1]";
        Inputs inputs;
        // steps and best are both 1, and the final line must say "step 1 returned". In ThreeSteps
        // the kernel is given best = 1 for step 2, so the module has to convert from one-based to
        // zero-based. One step of a 5-by-5 problem leaves more to take, which is why maxsteps is
        // expected.
        HostCall call = hostCall(
            module("bandqrHybridReport"), 1,
            {makeInput(inputs,
                       "{method='wgcv',rule='gcv',ended='k',endedMessage='',tolSetRule=[0],kGiven=[0],"
                       "steps=[1],best=[1],rows=[5],columns=[5],target=[0],stoptol=[1e-6],window=[3],"
                       "residualNorm=[1],hasError=[1],history=" +
                           history + "}")});
        ASSERT_FALSE(call.failed) << call.message;
        const mxArray* r = call.outputs[0];
        EXPECT_EQ(hostString(mxGetField(r, 0, "stop")), "k");
        EXPECT_EQ(hostString(mxGetField(r, 0, "message")), "1 steps, the most allowed.");
        EXPECT_EQ(hostValues(mxGetField(r, 0, "maxsteps")), std::vector<double>{1.0});
        // The numbers must be those of the history row passed in, and the error appears because
        // hasError is 1.
        EXPECT_EQ(
            hostString(mxGetField(r, 0, "finalLine")),
            "bandqr_hybrid: 1 steps (stop 'k'), step 1 returned: mu = 0.25, rho = 2, G = 0.0005, error 0.4");
        const mxArray* w = mxGetField(r, 0, "warnings");
        // Fatal because both elements are read next. The warnings come back as one struct array,
        // indexed from 0 through the C API.
        ASSERT_EQ(mxGetNumberOfElements(w), 2u);
        // The kernel's short id "maxsteps" gains the prefix "bandqr:hybrid:", which gives it the
        // component:mnemonic form that MATLAB asks of an identifier.
        EXPECT_EQ(hostString(mxGetField(w, 0, "id")), "bandqr:hybrid:maxsteps");
        EXPECT_EQ(hostString(mxGetField(w, 1, "id")), "bandqr:hybrid:collapse");
        hostDestroyOutputs(call);
    }
}

}  // namespace
