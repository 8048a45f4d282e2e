// SPDX-License-Identifier: BSD-3-Clause
#include "hybridReport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace bandqr {

namespace {

// A text being built in a fixed buffer; what does not fit is cut.
class Text {
public:
    // Borrows the buffer, which must outlive the object and hold at least one character for the
    // terminator.
    Text(char* buffer, std::size_t capacity, HybridHost host) : s_(buffer), capacity_(capacity), host_(host)
    {
        s_[0] = '\0';
    }
    Text& operator<<(const char* t)
    {
        std::size_t n = std::strlen(t);
        // used_ stays at most capacity_ - 1, so the subtraction cannot wrap. With capacity 1024
        // and 1020 used, a text of 10 characters is cut to 3; later pieces then add nothing.
        if (used_ + n >= capacity_) {
            n = capacity_ - 1 - used_;
        }
        std::memcpy(s_ + used_, t, n);
        used_ += n;
        s_[used_] = '\0';
        return *this;
    }
    Text& integer(std::ptrdiff_t v)
    {
        char t[32];
        std::snprintf(t, sizeof t, "%lld", static_cast<long long>(v));
        return *this << t;
    }
    // v as %.<digits>g, the host's spelling where it is not finite.
    Text& number(double v, int digits)
    {
        // NaN and infinity are written by hand because the C library's spelling of them varies
        // between platforms and may not be the host's.
        if (std::isnan(v)) {
            return *this << (host_ == HybridHost::matlab ? "NaN" : "nan");
        }
        if (std::isinf(v)) {
            return *this << (v < 0 ? "-" : "") << (host_ == HybridHost::matlab ? "Inf" : "inf");
        }
        char t[64];
        std::snprintf(t, sizeof t, "%.*g", digits, v);
        return *this << t;
    }
    // The step returned: 1-based, and in Python with its 0-based index.
    Text& returned(std::ptrdiff_t best)
    {
        // With best = 4, MATLAB reads "5" and Python "5 (best = 4)".
        integer(best + 1);
        if (host_ == HybridHost::python) {
            *this << " (best = ";
            integer(best);
            *this << ")";
        }
        return *this;
    }
    const char* c_str() const { return s_; }

private:
    char* s_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    HybridHost host_;
};

// Compares the characters, not the pointers, since a rule's name may come from the caller's own
// storage; neither argument may be null.
bool same(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

const char* prefixOf(HybridHost host)
{
    return host == HybridHost::matlab ? "bandqr_hybrid: " : "hybrid: ";
}

// The message of a run its stopping rule ended.
void stopMessage(const HybridRunEnd& run, Text& t)
{
    // The discrepancy has two texts: with a fixed mu the first step to meet the target ends the
    // run, otherwise mu must also have settled. The last branch takes whatever rule is left and
    // words it as 'change'.
    const std::ptrdiff_t j = run.steps;
    t.integer(j);
    if (same(run.rule, "gcv")) {
        t << " steps: the GCV function of the whole problem stopped improving (flat to ";
        t.number(run.stoptol, 6) << ", or no new minimum for ";
        t.integer(run.window) << " steps); step ";
        t.returned(run.best) << " has its smallest value.";
    } else if (same(run.rule, "discrepancy") && same(run.method, "fixed")) {
        t << " steps: step ";
        t.integer(j) << " is the first whose solution meets rho <= tau*noise = ";
        t.number(run.target, 6) << ".";
    } else if (same(run.rule, "discrepancy")) {
        t << " steps: step ";
        t.integer(j) << "'s solution meets rho <= tau*noise = ";
        t.number(run.target, 6) << " and has settled at its mu (a change below 1e-4 from the step before).";
    } else {
        t << " steps: the relative change of x fell below ";
        t.number(run.stoptol, 6) << ".";
    }
}

}  // namespace

const char* hybridStopRule(const char* method, const char* given, double tol, bool hasNoise)
{
    // Returned as it stands, unchecked, so the result lives only as long as the caller's string.
    if (given != nullptr && given[0] != '\0') {
        return given;
    }
    // Tested before the method, so a positive tol gives 'change' even for a fixed mu with noise.
    if (tol > 0.0) {
        return "change";
    }
    const bool fixed = same(method, "fixed");
    if (same(method, "wgcv") || same(method, "gcv") || same(method, "modgcv") || (fixed && !hasNoise)) {
        return "gcv";
    }
    // A fixed mu gets here only with noise, the case without having returned 'gcv' above; the
    // method 'discrepancy' gets here whether or not there is noise.
    if (same(method, "discrepancy") || fixed) {
        return "discrepancy";
    }
    return "none";
}

std::int64_t fullReorthogonalisationSteps(std::int64_t cost, std::int64_t rows, std::int64_t columns)
{
    const std::int64_t least = 100;
    const std::int64_t sum = rows + columns;
    // Also keeps the division below from dividing by zero.
    if (cost < 0 || sum <= 0) {
        return least;
    }
    // The quotient rounded up, without adding to cost first, which could overflow. For 3000 rows
    // and 1000 columns, a cost of 1000000 gives 250 steps and 1000001 gives 251; a cost of 40000
    // gives 10, raised to 100.
    const std::int64_t steps = cost / sum + (cost % sum != 0 ? 1 : 0);
    return steps > least ? steps : least;
}

// The order matters: stop and message are settled first, because the closing line and the warnings
// quote them. The message itself carries no function name, so that the prefix appears once in each
// text that quotes it.
void hybridRunReport(const HybridRunEnd& run, HybridRunReport& report)
{
    const HybridHost host = run.host;
    const std::ptrdiff_t j = run.steps;
    // Reset here so that a report object used for an earlier run starts afresh.
    report.warningCount = 0;
    report.maxsteps = false;
    report.stop = run.ended;
    Text message(report.message, hybridTextCapacity, host);
    if (same(run.ended, "rule")) {
        // A run whose rule came from the old tolerance reports 'tol' rather than 'change'. Apart
        // from that literal, stop points at the run's own strings, which must outlive the report.
        report.stop = run.tolSetRule && same(run.rule, "change") ? "tol" : run.rule;
        stopMessage(run, message);
    } else if (same(run.ended, "callback")) {
        message.integer(j) << " steps: the callback raised StopIteration; step ";
        message.returned(run.best) << " is the rule's best so far.";
    } else if (same(run.ended, "fitted")) {
        message << "no step: tau*noise = ";
        message.number(run.target, 6) << " is not below the residual norm ";
        message.number(run.residualNorm, 6)
            << " of x0 and the null space of L, so x = x0 + x_N fits the data (mu = Inf).";
    } else if (same(run.ended, "k") && !run.kGiven) {
        message.integer(j) << " steps, the most allowed.";
    } else if (same(run.ended, "size") && !run.kGiven) {
        message.integer(j) << " steps: no more exist for a ";
        message.integer(run.rows) << "-by-";
        message.integer(run.columns) << " A.";
    } else {
        // Takes the remaining endings, and also 'k' and 'size' when the caller gave the most
        // steps. endedMessage must not be null here, nor point into report.message, which has
        // already been emptied.
        message << run.endedMessage;
    }
    // No more than min(rows, columns) steps exist. For 10 rows and 6 columns, a run with a
    // stopping rule that ends by 'k' at step 4 sets maxsteps; at step 6 it does not, as no further
    // step could help.
    const std::ptrdiff_t most = run.rows < run.columns ? run.rows : run.columns;
    report.maxsteps = same(run.ended, "k") && !same(run.rule, "none") && j < most;

    const char* prefix = prefixOf(host);
    Text line(report.finalLine, hybridTextCapacity, host);
    line << prefix;
    // Without a step returned there is no entry best to read from the arrays, so the line repeats
    // the message.
    if (j == 0 || same(run.ended, "fitted")) {
        line << report.message;
    } else {
        const std::ptrdiff_t b = run.best;
        line.integer(j) << " steps (stop '" << report.stop << "'), step ";
        line.integer(b + 1) << " returned";
        // Written out instead of using returned(), because the word "returned" stands between the
        // step and its index: "step 9 returned (best = 8)".
        if (host == HybridHost::python) {
            line << " (best = ";
            line.integer(b) << ")";
        }
        line << ": mu = ";
        line.number(run.mu[b], 4) << ", rho = ";
        line.number(run.rho[b], 4) << ", G = ";
        line.number(run.G[b], 4);
        if (run.error != nullptr) {
            line << ", error ";
            line.number(run.error[b], 4);
        }
    }

    auto warn = [&](const char* id) -> HybridWarning& {
        // The capacity of 3 suffices: 'fitted' returns at once with its single warning, and the
        // other three kinds are added at most once each. A new kind of warning needs
        // hybridWarningCapacity raised.
        HybridWarning& w = report.warnings[report.warningCount++];
        w.id = id;
        return w;
    };
    if (same(run.ended, "fitted")) {
        HybridWarning& w = warn("fitted");
        Text(w.text, hybridTextCapacity, host) << prefix << report.message;
        return;
    }
    // The checks below index the arrays at best, which needs at least one step.
    if (j == 0) {
        return;
    }
    const std::ptrdiff_t b = run.best;
    // Two ways to miss the target: the choice of mu flagged it, or the discrepancy was the
    // stopping rule but something else ended the run with rho still above target. For example, a
    // fixed mu stopped by 'k' at rho = 0.5 with target 0.4 warns. The unattained array is read
    // only when the method is 'discrepancy'; a NaN rho fails the comparison and does not warn.
    const bool unattained = (same(run.method, "discrepancy") && run.unattained[b] == 1.0) ||
                            (same(run.rule, "discrepancy") && !same(report.stop, "discrepancy") &&
                             run.rho[b] > run.target);
    if (unattained) {
        HybridWarning& w = warn("unattained");
        Text t(w.text, hybridTextCapacity, host);
        t << prefix << "no step of the ";
        t.integer(j) << " meets the discrepancy rho <= tau*noise = ";
        t.number(run.target, 6) << " (rho = ";
        t.number(run.rho[b], 6) << " at step ";
        t.integer(b + 1)
            << ", the step returned): its x is not regularised by the principle; more steps or a "
               "larger noise may meet it (info.unattained).";
    }
    // Independent of the warning before it, so one run may give both.
    if (report.maxsteps) {
        HybridWarning& w = warn("maxsteps");
        Text t(w.text, hybridTextCapacity, host);
        t << prefix << report.message << " The stopping rule '" << run.rule
          << "' had not ended the run: more steps (k) may give a better x (info.maxsteps).";
    }
    // Read for every method once a step exists, so collapsed must not be null then, unlike error.
    if (run.collapsed[b] == 1.0) {
        HybridWarning& w = warn("collapse");
        Text t(w.text, hybridTextCapacity, host);
        t << prefix << "the " << run.method << " choice mu = ";
        t.number(run.mu[b], 3) << " at step ";
        t.integer(b + 1)
            << ", the step returned, has collapsed to the projected problem's unregularised end "
               "(its damping fell to below a hundredth of the earlier steps'): x may fit the noise; "
               "a stopping rule or fewer steps avoid it (info.collapsed).";
    }
}

}  // namespace bandqr
