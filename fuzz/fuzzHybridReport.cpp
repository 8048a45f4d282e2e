// SPDX-License-Identifier: BSD-3-Clause
//
// Fuzzing of bandqrHybridReport through the embedded host: a call decoded
// from the fuzz bytes, its run struct of either form with fields left out,
// of the wrong class or out of range, judged against a model of the
// module's checks written from its help; an accepted call's outputs against
// the kernel (hybridReport.h) called directly on the same data, text for
// text.  A call must leave its inputs unchanged, free what it takes, and a
// refused one must create nothing.
#include "fuzzHybridReport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fuzzing.h"
#include "host.h"
#include "hybridReport.h"
#include "hybridStep.h"

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Deals out the fuzz bytes in order. Once they run out every further byte is 0, so a short input
// still decodes to one fixed call: its remaining fields get spoil 0 and are left out.
struct Reader {
    const std::uint8_t* data;
    std::size_t left;
    unsigned byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    // Spends one byte whatever count is, so adding, dropping or reordering picks changes what
    // every later byte of a saved input means. count must not be 0.
    unsigned pick(unsigned count) { return byte() % count; }
};

// Flushes before abort(), which need not write out buffered streams. It does not return, so
// callers skip their clean-up after a finding.
[[noreturn]] void finding(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "FINDING: bandqrHybridReport: %s\n  %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

const HostModule& reportModule()
{
    return fuzz::loadedModule("bandqrHybridReport");
}

// Selects both how decodeValue builds a field and which values pass. text refuses an empty string
// where textOrEmpty takes one, count starts at 0 where cost also allows -1, and history is sized
// by the run's steps.
enum class Kind { text, textOrEmpty, flag, number, count, cost, history };

// what completes the expected message "run.<name> must be <what>.", which is compared character
// for character with the module's.
struct FieldModel {
    const char* name;
    Kind kind;
    const char* what;
};

// The order carries meaning twice: the first bad field in it names the expected message, and
// fuzzHybridReport reads the decoded values by position (values[2] is tol, values[5] cost). Moving
// an entry means changing those indices too.
const FieldModel startModel[] = {
    {"method", Kind::text, "a char row"},
    {"stop", Kind::textOrEmpty, "a char row or []"},
    {"tol", Kind::number, "a finite real double scalar"},
    {"noise", Kind::flag, "0 or 1"},
    {"kGiven", Kind::flag, "0 or 1"},
    {"cost", Kind::cost, "an integer >= -1"},
    {"rows", Kind::count, "an integer >= 0"},
    {"columns", Kind::count, "an integer >= 0"},
};
// Read by position as well: values[7] is best, values[14] hasError and values[15] history.
const FieldModel endModel[] = {
    {"method", Kind::text, "a char row"},
    {"rule", Kind::text, "a char row"},
    {"ended", Kind::text, "a char row"},
    {"endedMessage", Kind::textOrEmpty, "a char row or []"},
    {"tolSetRule", Kind::flag, "0 or 1"},
    {"kGiven", Kind::flag, "0 or 1"},
    {"steps", Kind::count, "an integer >= 0"},
    {"best", Kind::count, "an integer >= 0"},
    {"rows", Kind::count, "an integer >= 0"},
    {"columns", Kind::count, "an integer >= 0"},
    {"target", Kind::number, "a finite real double scalar"},
    {"stoptol", Kind::number, "a finite real double scalar"},
    {"window", Kind::count, "an integer >= 0"},
    {"residualNorm", Kind::number, "a finite real double scalar"},
    {"hasError", Kind::flag, "0 or 1"},
    {"history", Kind::history, "a real double steps-by-13 matrix"},
};

// One list serves every text field, so a method may well receive a stop rule's word. The model
// still expects such a call to pass, because it judges text only by class and emptiness.
const char* const words[] = {"wgcv",  "gcv",  "modgcv", "discrepancy", "lcurve",  "optimal",
                             "fixed", "none", "change", "rule",        "k",       "size",
                             "alpha", "beta", "b",      "fitted",      "callback"};

// A field's value: what the model reads of it, and whether it passes.
struct Value {
    mxArray* array = nullptr;  // null: the field is left out
    bool ok = false;
    std::string text;
    double number = 0.0;
};

// Draws one field and its verdict. The caller owns the returned array until it is put into a
// struct.
Value decodeValue(Reader& in, Kind kind, std::size_t steps)
{
    Value v;
    const unsigned spoil = in.pick(32);  // 0: absent, 1: the wrong class, 2: out of range, else valid
    // ok is still false here, so a missing field is expected to be refused with the same message
    // as a bad one.
    if (spoil == 0) {
        return v;
    }
    if (kind == Kind::text || kind == Kind::textOrEmpty) {
        if (spoil == 1) {
            v.array = hostCreateMatrix(1, 1, {1.0});
            v.ok = false;
        } else if (spoil == 2) {
            v.array = hostCreateString("");
            v.ok = kind == Kind::textOrEmpty;
        } else if (kind == Kind::textOrEmpty && in.pick(4) == 0) {
            // The second accepted form of empty, a 0-by-0 double. text stays "", so the kernel is
            // later given the same empty string for either form.
            v.array = hostCreateArray(HostClass::Double, 0, 0);
            v.ok = true;
        } else {
            v.text = words[in.pick(sizeof words / sizeof words[0])];
            v.array = hostCreateString(v.text);
            v.ok = true;
        }
        return v;
    }
    if (kind == Kind::history) {
        // Spoiling works on the size: with 3 steps, spoil 2 gives 4 rows and spoil 1 gives 12
        // columns.
        const std::size_t rows = spoil == 2 ? steps + 1 : steps;
        const std::size_t columns = spoil == 1 ? 12 : bandqr::historyColumns;
        Vec h(rows * columns);
        for (double& x : h) {
            const unsigned p = in.pick(8);
            // Two draws in eight are non-finite, two are 0 or 1 to suit flag-like columns, and the
            // rest lie in eighths from -12.5 (byte 0) to 19.375 (byte 255). No element affects ok:
            // the model expects NaN and Inf in the history to be accepted.
            x = p == 0   ? notANumber
                : p == 1 ? inf
                : p < 4  ? double(in.pick(2))
                         : double(int(in.byte()) - 100) / 8.0;
        }
        v.array = hostCreateMatrix(rows, columns, h);
        // With no steps a 0-by-12 history is empty like a 0-by-13 one and is expected to pass. One
        // row too many fails even then.
        v.ok = spoil > 2 || (spoil == 1 && steps == 0);
        return v;
    }
    if (spoil == 1) {
        v.array = in.pick(2) == 0 ? hostCreateString("1") : hostCreateMatrix(1, 2, {1.0, 1.0});
        return v;
    }
    if (spoil == 2) {
        // Not every entry is bad for every kind: 0.5 passes as a number and 2.0 as a count. The
        // verdict is therefore worked out from the value below, not from spoil.
        const double bad[] = {notANumber, inf, 0.5, -2.0, 2.0};
        v.number = bad[in.pick(5)];
    } else {
        switch (kind) {
        case Kind::flag: v.number = double(in.pick(2)); break;
        case Kind::number: v.number = double(int(in.byte()) - 64) / 16.0; break;
        case Kind::cost: v.number = double(int(in.pick(40000)) - 1); break;
        default: v.number = double(in.pick(8)); break;
        }
    }
    const double x = v.number;
    // isfinite is needed beside the floor test because Inf equals its own floor; NaN already fails
    // every comparison.
    switch (kind) {
    case Kind::flag: v.ok = x == 0.0 || x == 1.0; break;
    case Kind::number: v.ok = std::isfinite(x); break;
    case Kind::cost: v.ok = std::isfinite(x) && x == std::floor(x) && x >= -1.0; break;
    default: v.ok = std::isfinite(x) && x == std::floor(x) && x >= 0.0; break;
    }
    v.array = hostCreateMatrix(1, 1, {x});
    return v;
}

// A missing field counts as a difference.
bool same(const mxArray* a, const char* text)
{
    return a != nullptr && hostString(a) == text;
}

}  // namespace

bool fuzzHybridReport(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || data[0] != hybridReportTag[0] || data[1] != hybridReportTag[1]) {
        return false;
    }
    Reader in{data + 2, size - 2};
    const bool finished = in.pick(2) == 1;
    const FieldModel* model = finished ? endModel : startModel;
    const std::size_t count = finished ? sizeof endModel / sizeof endModel[0]
                                       : sizeof startModel / sizeof startModel[0];
    // Drawn before the fields because the history is sized by it: 0 to 4 steps.
    const std::size_t steps = in.pick(5);
    std::vector<Value> values(count);
    std::vector<std::pair<std::string, mxArray*>> fields;
    for (std::size_t f = 0; f < count; ++f) {
        values[f] = decodeValue(in, model[f].kind, steps);
        // A finished run's steps are always given (without them the call
        // is a start), valid or not; valid, they are the history's.
        if (finished && std::strcmp(model[f].name, "steps") == 0 &&
            (values[f].ok || values[f].array == nullptr)) {
            // A count is drawn from 0 to 7 on its own, so it could say 6 beside a history of 3
            // rows. The array is replaced before it enters the struct; an invalid one stays and
            // must be refused.
            hostDestroyArray(values[f].array);
            values[f].ok = true;
            values[f].number = double(steps);
            values[f].array = hostCreateMatrix(1, 1, {double(steps)});
        }
        if (values[f].array != nullptr) {
            fields.emplace_back(model[f].name, values[f].array);
        }
    }
    const bool hasSteps = finished;
    const int nlhs = in.pick(8) == 0 ? int(in.pick(3)) : 1;
    const int nrhs = in.pick(8) == 0 ? int(in.pick(3)) : 1;
    const unsigned shape = in.pick(12);  // 0: not a struct
    mxArray* run = shape == 0 ? hostCreateMatrix(1, 1, {1.0}) : hostCreateStruct(fields);
    if (shape == 0) {
        // The fields went into no struct, so nothing else would free them.
        for (auto& f : fields) {
            hostDestroyArray(f.second);
        }
    }

    // The model: counts, the struct, then the fields of the form in order.
    std::string expected;
    // The order of these tests decides the message when several things are wrong: no input and two
    // outputs must give the input message.
    if (nrhs != 1) {
        expected = "bandqrHybridReport requires one input argument.";
    } else if (nlhs != 1) {
        expected = "bandqrHybridReport requires one output argument.";
    } else if (shape == 0) {
        expected = "run must be a 1-by-1 struct.";
    } else {
        for (std::size_t f = 0; f < count && expected.empty(); ++f) {
            if (!values[f].ok) {
                expected = std::string("run.") + model[f].name + " must be " + model[f].what + ".";
            }
        }
        if (expected.empty() && hasSteps) {
            // Checked only after every field has passed by itself. With 3 steps a best of 0 or 4
            // is refused; with no steps any valid count is accepted.
            const double best = values[7].number;
            if (steps > 0 && (best < 1.0 || best > double(steps))) {
                expected = "run.best must be a step from 1 to run.steps.";
            }
        }
    }
    std::vector<const mxArray*> args;
    // Two inputs are the same array twice, so it is still destroyed only once.
    for (int a = 0; a < nrhs; ++a) {
        args.push_back(run);
    }
    HostCall c = hostCall(reportModule(), nlhs, args);
    const std::string what = std::string(finished ? "end" : "start") + " form, nlhs " + std::to_string(nlhs) +
                             ", nrhs " + std::to_string(nrhs);
    if (c.readMisclassed || c.readUnbacked || c.unfreed != 0) {
        finding("read an array it must not, or left blocks unfreed", what);
    }
    // Both the verdict and the exact text must agree with the model.
    if (c.failed != !expected.empty() || (c.failed && c.message != expected)) {
        finding("wrong verdict", what + ": got \"" + c.message + "\", expected \"" + expected + "\"");
    }
    if (c.failed && (c.created != 0 || c.blocks != 0)) {
        finding("a refused call created arrays", what);
    }
    if (!c.failed) {
        // An accepted call has passed the verdict test, so nlhs was 1 and every field in values is
        // valid.
        const mxArray* r = c.outputs[0];
        if (!hasSteps) {
            const char* rule = bandqr::hybridStopRule(values[0].text.c_str(), values[1].text.c_str(),
                                                      values[2].number, values[3].number != 0.0);
            const auto full = bandqr::fullReorthogonalisationSteps(
                static_cast<std::int64_t>(values[5].number), static_cast<std::int64_t>(values[6].number),
                static_cast<std::int64_t>(values[7].number));
            // Comparing whole vectors also requires fullSteps to hold exactly one element.
            if (!same(hostField(r, "rule"), rule) ||
                hostValues(hostField(r, "fullSteps")) != Vec{double(full)}) {
                finding("the start's outputs differ from the kernel's", what);
            }
        } else {
            // e borrows pointers into h and into the strings of values, so both must outlive the
            // kernel's call.
            Vec h = hostValues(values[15].array);
            bandqr::HybridRunEnd e;
            e.method = values[0].text.c_str();
            e.rule = values[1].text.c_str();
            e.ended = values[2].text.c_str();
            e.endedMessage = values[3].text.c_str();
            e.tolSetRule = values[4].number != 0.0;
            e.kGiven = values[5].number != 0.0;
            e.steps = std::ptrdiff_t(steps);
            // best counts from 1 in the struct and from 0 in the kernel: step 3 becomes 2. Without
            // steps the field's value is ignored.
            e.best = steps > 0 ? std::ptrdiff_t(values[7].number) - 1 : 0;
            e.rows = std::ptrdiff_t(values[8].number);
            e.columns = std::ptrdiff_t(values[9].number);
            e.target = values[10].number;
            e.stoptol = values[11].number;
            e.window = std::ptrdiff_t(values[12].number);
            e.residualNorm = values[13].number;
            if (steps > 0) {
                const std::ptrdiff_t j = std::ptrdiff_t(steps);
                // The matrix is stored column by column, so the column with index c starts at c *
                // steps; with 4 steps, column 2 starts at element 8.
                e.mu = h.data() + bandqr::historyMu * j;
                e.rho = h.data() + bandqr::historyRho * j;
                e.G = h.data() + bandqr::historyG * j;
                // A null error tells the kernel that no errors are known, whatever that column
                // holds.
                e.error = values[14].number != 0.0 ? h.data() + bandqr::historyError * j : nullptr;
                e.unattained = h.data() + bandqr::historyUnattained * j;
                e.collapsed = h.data() + bandqr::historyCollapsed * j;
            }
            bandqr::HybridRunReport k;
            bandqr::hybridRunReport(e, k);
            const mxArray* w = hostField(r, "warnings");
            // The number of warnings is compared first, so the loop below indexes only elements
            // that both sides have.
            bool ok = same(hostField(r, "stop"), k.stop) && same(hostField(r, "message"), k.message) &&
                      same(hostField(r, "finalLine"), k.finalLine) &&
                      mxGetNumberOfElements(w) == std::size_t(k.warningCount);
            for (int i = 0; ok && i < k.warningCount; ++i) {
                ok = same(mxGetField(w, std::size_t(i), "text"), k.warnings[i].text) &&
                     same(mxGetField(w, std::size_t(i), "id"),
                          (std::string("bandqr:hybrid:") + k.warnings[i].id).c_str());
            }
            if (!ok) {
                finding("the end's outputs differ from the kernel's", what);
            }
        }
    }
    // Frees the field arrays along with the struct, so values[f].array must not be used after
    // this.
    hostDestroyArray(run);
    hostDestroyOutputs(c);
    return true;
}
