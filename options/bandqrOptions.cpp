// SPDX-License-Identifier: BSD-3-Clause
//
// T = bandqrOptions(): the option table (optionTable.h) as a 1-by-N struct
// array, one element per row, for the toolbox's option parser.
#include "gateway.h"
#include "optionTable.h"

namespace bandqr {

namespace {

// Copies the option table into a struct array, one element per row and one field per name listed
// here. mexFunction insists on no inputs and one output, then fills the elements, turning enums
// into words and flags into 1 or 0. Each name stands both in this list and in an mxSetField call,
// which finds its field by name, so the two must be changed together.
const char* const fieldNames[] = {"name",      "kind",    "default",  "defaultKind", "low",
                                  "high",      "lowOpen", "highOpen", "cap",         "words",
                                  "functions", "hosts",   "what",     "whatPython"};
constexpr int fieldCount = int(sizeof fieldNames / sizeof fieldNames[0]);

// A logical default leaves as a double, so logical(true) and number(1) both arrive as 1 and only
// the defaultKind field tells them apart. No default becomes a 0-by-0 matrix.
mxArray* defaultOf(const OptionDefault& d)
{
    switch (d.kind) {
    case OptionDefaultKind::Number:
    case OptionDefaultKind::Logical: return mxCreateDoubleScalar(d.number);
    case OptionDefaultKind::Text: return mxCreateString(d.text);
    case OptionDefaultKind::None: break;
    }
    return mxCreateDoubleMatrix(0, 0, mxREAL);
}

const char* defaultKindName(OptionDefaultKind kind)
{
    switch (kind) {
    case OptionDefaultKind::Number: return "number";
    case OptionDefaultKind::Text: return "text";
    case OptionDefaultKind::Logical: return "logical";
    case OptionDefaultKind::None: break;
    }
    return "none";
}

const char* hostsName(int hosts)
{
    return hosts == OptionsInBoth ? "matlab,python" : hosts == OptionsInPython ? "python" : "matlab";
}

}  // namespace

}  // namespace bandqr

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    using namespace bandqr;
    using namespace bandqr::detail;
    (void)prhs;
    if (!countsOk("bandqrOptions", nlhs, nrhs, 0, 1)) {
        return;
    }
    const Option* table = optionTable();
    const std::size_t count = optionCount();
    // mxCreateStructMatrix takes an array of non-const pointers, which fieldNames is not, hence
    // the copy.
    const char* names[fieldCount];
    for (int f = 0; f < fieldCount; ++f) {
        names[f] = fieldNames[f];
    }
    mxArray* t = mxCreateStructMatrix(1, count, fieldCount, names);
    for (std::size_t r = 0; r < count; ++r) {
        const Option& o = table[r];
        // The struct takes over each array set into it, so none is destroyed here.
        mxSetField(t, r, "name", mxCreateString(o.name));
        mxSetField(t, r, "kind", mxCreateString(optionKindName(o.kind)));
        mxSetField(t, r, "default", defaultOf(o.defaultValue));
        mxSetField(t, r, "defaultKind", mxCreateString(defaultKindName(o.defaultValue.kind)));
        mxSetField(t, r, "low", mxCreateDoubleScalar(o.low));
        mxSetField(t, r, "high", mxCreateDoubleScalar(o.high));
        mxSetField(t, r, "lowOpen", mxCreateDoubleScalar(o.lowOpen ? 1.0 : 0.0));
        mxSetField(t, r, "highOpen", mxCreateDoubleScalar(o.highOpen ? 1.0 : 0.0));
        mxSetField(t, r, "cap", mxCreateDoubleScalar(o.cap));
        mxSetField(t, r, "words", mxCreateString(o.words != nullptr ? o.words : ""));
        mxSetField(t, r, "functions", mxCreateString(o.functions));
        mxSetField(t, r, "hosts", mxCreateString(hostsName(o.hosts)));
        mxSetField(t, r, "what", mxCreateString(o.what));
        // The fallback to the shared line is settled here, so a reader of whatPython need not know
        // that the table holds null for it.
        mxSetField(t, r, "whatPython", mxCreateString(o.whatPython != nullptr ? o.whatPython : o.what));
    }
    plhs[0] = t;
}
