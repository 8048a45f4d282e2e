// SPDX-License-Identifier: BSD-3-Clause
//
// The modules as MATLAB calls them, through the embedded host: the order and
// text of every error, that a rejected call creates nothing, and that a
// successful call fills outputs of the right sizes without touching its
// inputs.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "products.h"
#include "testing.h"

using namespace bandqr;

namespace {

// Table-driven checks of the modules, called through the embedded host. A row of errorCases names
// a module, the number of outputs asked for, its inputs as texts such as "3x1" or "int8:2x1", and
// the message it must fail with. A row of successCases gives the output sizes instead; its test
// runs the call, looks for elements left unwritten and compares the plain inputs with copies taken
// before. The last test works with small numbers and feeds one module's output to another. The
// message constants are shared by the rows, so a changed wording is edited here once.
const char* const gammaMessage = "gamma must be an n-by-1 or a 1-by-n matrix.";
// For n values of gamma, delta has n-1. The substitution rows expect this text too, lowerBandSubst
// included, so Upper here does not mean upper modules alone.
const char* const deltaUpper = "delta must be an (n-1)-by-1 or a 1-by-(n-1) matrix.";
// Expected just from lowerBandFactor, whose delta is as long as gamma: a 3x1 gamma with a 2x1
// delta is refused with this text, though upperBandFactor would take that pair.
const char* const deltaLower = "delta must be an n-by-1 or a 1-by-n matrix.";
const char* const muMessage = "mu must be a scalar.";
// The products take n from the length of x, and Q must then fit it. A 4x1 x gives n = 2, so Q has
// to be 3-by-2; a 5x1 x is odd and fails here before Q is looked at.
const char* const xUpper = "x must be an (2*n)-by-1 matrix.";
// The lower size is odd, so a 5x1 x gives n = 2 and needs a 4-by-2 Q. A 1x1 x means n = 0 and goes
// with a 0-by-2 Q, while an empty x is refused.
const char* const xLower = "x must be an (2*n+1)-by-1 matrix.";
const char* const qUpper = "Q must be an (2*n-1)-by-2 matrix.";
const char* const qLower = "Q must be an (2*n)-by-2 matrix.";
const char* const bMessage = "b must be an n-by-1 matrix.";

// 2^32 + 1 rows: a 32-bit size would read it as 1.
const std::string big = "4294967297";

// Many rows carry several faults at once, and the message expected shows which check runs first:
// "0x0", "5x5", "2x2" must be reported as a gamma error. A row with one fault would not notice
// swapped checks. In the rows beyond 32 bits the other inputs fit the truncated size: 4294967298
// cut to 32 bits is 2, which would match the 1x2 Q and let the call through. The table uses big
// while it is being initialised, so big has to stay defined above it.
const ErrorCase errorCases[] = {
    // Counts come first, inputs before outputs, whatever the arguments.
    {"upperBandFactor", 3, {"3x1", "2x1"}, "upperBandFactor requires three input arguments."},
    {"upperBandFactor", 0, {"0x0", "0x0", "0x0", "0x0"}, "upperBandFactor requires three input arguments."},
    {"upperBandFactor", 0, {"0x0", "0x0", "0x0"}, "upperBandFactor requires three output arguments."},
    {"upperBandFactor", 2, {"3x1", "2x1", "1x1"}, "upperBandFactor requires three output arguments."},
    {"upperBandFactor", 4, {"3x1", "2x1", "1x1"}, "upperBandFactor requires three output arguments."},
    {"lowerBandFactor", 3, {}, "lowerBandFactor requires three input arguments."},
    {"lowerBandFactor", 1, {"3x1", "3x1", "1x1"}, "lowerBandFactor requires three output arguments."},
    {"upperBandRotate", 1, {"1x2"}, "upperBandRotate requires two input arguments."},
    {"upperBandRotateT", 1, {"1x2", "2x1", "2x1"}, "upperBandRotateT requires two input arguments."},
    {"upperBandRotate", 0, {"1x2", "2x1"}, "upperBandRotate requires one output argument."},
    {"upperBandRotateT", 2, {"1x2", "2x1"}, "upperBandRotateT requires one output argument."},
    {"lowerBandRotate", 1, {"2x2"}, "lowerBandRotate requires two input arguments."},
    {"lowerBandRotateT", 0, {"2x2", "3x1"}, "lowerBandRotateT requires one output argument."},
    {"bandqrOptions", 1, {"0x0"}, "bandqrOptions requires zero input arguments."},
    {"bandqrOptions", 0, {}, "bandqrOptions requires one output argument."},
    {"bandqrOptions", 2, {}, "bandqrOptions requires one output argument."},
    {"upperBandSubst", 1, {"1x1", "1x1"}, "upperBandSubst requires three input arguments."},
    {"lowerBandSubst", 1, {"1x1", "1x1", "1x1", "1x1"}, "lowerBandSubst requires three input arguments."},
    {"upperBandSubst", 0, {"1x1", "0x0", "1x1"}, "upperBandSubst requires one output argument."},
    {"lowerBandSubst", 2, {"1x1", "0x0", "1x1"}, "lowerBandSubst requires one output argument."},

    // Factor sizes, checked gamma, delta, mu.
    {"upperBandFactor", 3, {"0x0", "5x5", "2x2"}, gammaMessage},
    {"upperBandFactor", 3, {"1x0", "1x1", "1x1"}, gammaMessage},
    {"upperBandFactor", 3, {"0x1", "1x1", "1x1"}, gammaMessage},
    {"upperBandFactor", 3, {"2x3", "1x1", "1x1"}, gammaMessage},
    {"upperBandFactor", 3, {"3x1", "3x1", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"1x3", "1x1", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"3x1", "0x0", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"3x1", "2x2", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"3x1", "3x1", "1x2"}, deltaUpper},
    {"upperBandFactor", 3, {"2x1", "1x1", "1x2"}, muMessage},
    {"upperBandFactor", 3, {"1x1", "3x3", "2x1"}, muMessage},
    {"upperBandFactor", 3, {"1x1", "0x0", "0x0"}, muMessage},
    {"lowerBandFactor", 3, {"0x0", "0x0", "1x1"}, gammaMessage},
    {"lowerBandFactor", 3, {"2x3", "2x1", "1x1"}, gammaMessage},
    {"lowerBandFactor", 3, {"1x1", "0x0", "1x1"}, deltaLower},
    {"lowerBandFactor", 3, {"1x1", "2x1", "1x1"}, deltaLower},
    {"lowerBandFactor", 3, {"3x1", "2x1", "1x1"}, deltaLower},
    {"lowerBandFactor", 3, {"3x1", "1x4", "1x1"}, deltaLower},
    {"lowerBandFactor", 3, {"2x1", "2x2", "1x1"}, deltaLower},
    {"lowerBandFactor", 3, {"2x1", "1x1", "3x3"}, deltaLower},
    {"lowerBandFactor", 3, {"1x2", "2x1", "0x0"}, muMessage},
    {"lowerBandFactor", 3, {"1x1", "1x1", "1x2"}, muMessage},

    // Products: x, the second input, before Q, the first.
    {"upperBandRotate", 1, {"7x7", "0x1"}, qUpper},
    {"upperBandRotateT", 1, {"0x2", "0x1"}, qUpper},
    {"upperBandRotateT", 1, {"1x2", "0x0"}, xUpper},
    {"upperBandRotate", 1, {"9x2", "5x1"}, xUpper},
    {"upperBandRotateT", 1, {"1x2", "1x2"}, xUpper},
    {"upperBandRotate", 1, {"3x2", "4x2"}, xUpper},
    {"upperBandRotateT", 1, {"2x3", "4x1"}, qUpper},
    {"upperBandRotate", 1, {"4x2", "4x1"}, qUpper},
    {"upperBandRotate", 1, {"3x3", "4x1"}, qUpper},
    {"lowerBandRotate", 1, {"0x2", "0x1"}, xLower},
    {"lowerBandRotateT", 1, {"0x2", "0x0"}, xLower},
    {"lowerBandRotateT", 1, {"2x2", "4x1"}, xLower},
    {"lowerBandRotate", 1, {"2x2", "1x3"}, xLower},
    {"lowerBandRotate", 1, {"9x9", "2x1"}, xLower},
    {"lowerBandRotateT", 1, {"2x2", "1x1"}, qLower},
    {"lowerBandRotate", 1, {"2x4", "5x1"}, qLower},
    {"lowerBandRotateT", 1, {"3x2", "5x1"}, qLower},  // an upper table
    {"lowerBandRotate", 1, {"4x3", "5x1"}, qLower},

    // Substitution: gamma, delta, b.
    {"upperBandSubst", 1, {"0x0", "0x0", "0x0"}, gammaMessage},
    {"lowerBandSubst", 1, {"2x2", "1x1", "2x1"}, gammaMessage},
    {"upperBandSubst", 1, {"3x1", "3x1", "3x1"}, deltaUpper},
    {"lowerBandSubst", 1, {"3x1", "1x1", "3x1"}, deltaUpper},
    {"lowerBandSubst", 1, {"3x1", "0x0", "3x1"}, deltaUpper},
    {"upperBandSubst", 1, {"3x1", "2x2", "2x1"}, deltaUpper},
    {"upperBandSubst", 1, {"3x1", "2x1", "1x3"}, bMessage},
    {"lowerBandSubst", 1, {"3x1", "1x2", "2x1"}, bMessage},
    {"lowerBandSubst", 1, {"1x1", "3x3", "1x2"}, bMessage},
    {"upperBandSubst", 1, {"1x1", "0x0", "0x0"}, bMessage},

    // Classes: every input a kernel reads is a real full double array,
    // checked right after its size check.
    {"upperBandFactor", 3, {"int8:2x1", "5x5", "2x2"}, "gamma must be a real double matrix."},
    {"upperBandFactor", 3, {"single:1x2", "1x1", "1x1"}, "gamma must be a real double matrix."},
    {"upperBandFactor", 3, {"complex:2x1", "1x1", "1x1"}, "gamma must be a real double matrix."},
    {"upperBandFactor", 3, {"sparse:2x1", "1x1", "1x1"}, "gamma must be a real double matrix."},
    {"upperBandFactor", 3, {"cell:1x2", "1x1", "1x1"}, "gamma must be a real double matrix."},
    {"upperBandFactor", 3, {"char:2x3", "1x1", "1x1"}, gammaMessage},
    {"upperBandFactor", 3, {"2x1", "logical:1x1", "1x2"}, "delta must be a real double matrix."},
    {"upperBandFactor", 3, {"2x1", "struct:1x1", "1x1"}, "delta must be a real double matrix."},
    {"upperBandFactor", 3, {"2x1", "1x1", "char:1x1"}, "mu must be a real double matrix."},
    {"upperBandFactor", 3, {"2x1", "1x1", "complex:1x1"}, "mu must be a real double matrix."},
    {"lowerBandFactor", 3, {"1x1", "uint64:1x1", "1x1"}, "delta must be a real double matrix."},
    {"lowerBandFactor", 3, {"1x1", "1x1", "sparse:1x1"}, "mu must be a real double matrix."},
    {"upperBandRotate", 1, {"1x3", "single:2x1"}, "x must be a real double matrix."},
    {"upperBandRotateT", 1, {"int8:1x2", "2x1"}, "Q must be a real double matrix."},
    {"lowerBandRotate", 1, {"cell:2x2", "3x1"}, "Q must be a real double matrix."},
    {"lowerBandRotateT", 1, {"complex:0x2", "1x1"}, "Q must be a real double matrix."},
    {"lowerBandRotateT", 1, {"2x2", "sparse:3x1"}, "x must be a real double matrix."},
    {"upperBandSubst", 1, {"logical:2x1", "1x1", "2x1"}, "gamma must be a real double matrix."},
    {"lowerBandSubst", 1, {"2x1", "char:1x1", "2x1"}, "delta must be a real double matrix."},
    {"upperBandSubst", 1, {"2x1", "1x1", "int8:2x1"}, "b must be a real double matrix."},

    // Sizes beyond 32 bits are read whole, never truncated.
    {"upperBandFactor", 3, {"huge:" + big + "x1", "3x3", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"huge:1x4294967296", "3x3", "1x1"}, deltaUpper},
    {"upperBandFactor", 3, {"huge:" + big + "x1", "huge:1x4294967296", "1x2"}, muMessage},
    {"lowerBandFactor", 3, {"huge:" + big + "x1", "1x1", "1x1"}, deltaLower},
    {"upperBandSubst", 1, {"huge:" + big + "x1", "huge:4294967296x1", "1x1"}, bMessage},
    {"upperBandRotateT", 1, {"1x2", "huge:4294967298x1"}, qUpper},
    {"upperBandRotate", 1, {"3x2", "huge:4294967296x2"}, xUpper},
    {"lowerBandRotate", 1, {"2x2", "huge:4294967299x1"}, qLower},
    {"lowerBandRotateT", 1, {"2x2", "huge:4294967297x3"}, xLower},
};

TEST(Gateways, ErrorsInOrderAndCreateNothing)
{
    // expectRefused is given makeInput along with the row, not finished arrays, because a row
    // holds its inputs as texts. A new refusal to test therefore needs a new row and no new code.
    for (const ErrorCase& k : errorCases) {
        expectRefused(k, makeInput);
    }
}

// One call that must succeed. The size of outputs is used both as the number of arrays the call
// may create and as the number it must return, so it has to agree with nlhs.
struct SuccessCase {
    const char* module;
    int nlhs;
    // A text with a colon names a class, as in "cell:1x1"; one without is a plain double array,
    // and the test relies on that to decide which inputs it can copy and compare.
    std::vector<std::string> inputs;
    std::vector<std::pair<std::size_t, std::size_t>> outputs;  // their sizes
};

// The factor rows show that output shapes depend on n and not on the inputs' orientation: gamma as
// 4x1 or 1x4 gives a 7-by-2 Q, a 4-by-1 and a 3-by-1 column. At n = 1 the last output is 0-by-1,
// an empty column that must still be returned. The lowerBandRotate rows with a 0x2 Q and a 1x1 x
// cover n = 0.
const SuccessCase successCases[] = {
    {"upperBandFactor", 3, {"4x1", "1x3", "1x1"}, {{7, 2}, {4, 1}, {3, 1}}},
    {"upperBandFactor", 3, {"1x4", "3x1", "1x1"}, {{7, 2}, {4, 1}, {3, 1}}},
    // n = 1: delta is not examined, whatever it is.
    {"upperBandFactor", 3, {"1x1", "0x0", "1x1"}, {{1, 2}, {1, 1}, {0, 1}}},
    {"upperBandFactor", 3, {"1x1", "3x3", "1x1"}, {{1, 2}, {1, 1}, {0, 1}}},
    {"upperBandFactor", 3, {"1x1", "cell:1x1", "1x1"}, {{1, 2}, {1, 1}, {0, 1}}},
    {"upperBandFactor", 3, {"2x1", "1x1", "1x1"}, {{3, 2}, {2, 1}, {1, 1}}},
    {"lowerBandFactor", 3, {"1x1", "1x1", "1x1"}, {{2, 2}, {1, 1}, {0, 1}}},
    {"lowerBandFactor", 3, {"1x3", "3x1", "1x1"}, {{6, 2}, {3, 1}, {2, 1}}},
    {"upperBandRotate", 1, {"1x2", "2x1"}, {{2, 1}}},
    {"upperBandRotateT", 1, {"5x2", "6x1"}, {{6, 1}}},
    {"lowerBandRotate", 1, {"0x2", "1x1"}, {{1, 1}}},
    {"lowerBandRotateT", 1, {"0x2", "1x1"}, {{1, 1}}},
    {"lowerBandRotateT", 1, {"2x2", "3x1"}, {{3, 1}}},  // a transposed 2-by-2 table passes
    {"lowerBandRotate", 1, {"6x2", "7x1"}, {{7, 1}}},
    {"upperBandSubst", 1, {"1x1", "3x3", "1x1"}, {{1, 1}}},
    {"lowerBandSubst", 1, {"1x1", "struct:1x1", "1x1"}, {{1, 1}}},
    {"upperBandSubst", 1, {"1x3", "2x1", "3x1"}, {{3, 1}}},
    {"lowerBandSubst", 1, {"3x1", "1x2", "3x1"}, {{3, 1}}},
};

TEST(Gateways, SuccessFillsEveryOutputAndKeepsInputs)
{
    for (const SuccessCase& k : successCases) {
        // The arrays are made through inputs while args keeps bare pointers to them, so inputs is
        // declared in the loop body and stays alive until the comparison that ends the pass.
        Inputs inputs;
        std::vector<const mxArray*> args;
        std::vector<std::vector<double>> before;
        for (const std::string& text : k.inputs) {
            args.push_back(makeInput(inputs, text));
            // The copy must be taken before the call, or a module that writes to its input would
            // be compared with its own result. Inputs with a class prefix get an empty vector,
            // which the last loop takes as nothing to compare; a 0x0 input ends up the same way.
            before.push_back(text.find(':') == std::string::npos ? hostValues(args.back())
                                                                 : std::vector<double>());
        }
        // The assertions below print sizes and indices but not the module, so the trace adds its
        // name to a failure. Rows of the same module are not told apart by it.
        SCOPED_TRACE(k.module);
        HostCall call = hostCall(module(k.module), k.nlhs, args);
        // A fatal assertion leaves the whole test, so the rows after a failed one are not run. It
        // is needed because the checks that follow read the outputs.
        ASSERT_FALSE(call.failed) << call.message;
        // Counts arrays made during the call, not just those returned: a module that creates one
        // more mxArray than its outputs fails here even if the outputs are right.
        EXPECT_EQ(call.created, k.outputs.size());
        EXPECT_EQ(call.unclaimed, 0u);
        // Matters most for the n = 1 rows whose delta is a cell or a struct: the module has to
        // accept the call and leave that input's data unread.
        EXPECT_FALSE(call.readMisclassed);
        // Fatal because the loop below indexes call.outputs by the expected count.
        ASSERT_EQ(call.outputs.size(), k.outputs.size());
        for (std::size_t o = 0; o < k.outputs.size(); ++o) {
            // Checked before mxGetM, which needs a real array to read.
            ASSERT_NE(call.outputs[o], nullptr);
            EXPECT_EQ(mxGetM(call.outputs[o]), k.outputs[o].first) << "output " << o;
            EXPECT_EQ(mxGetN(call.outputs[o]), k.outputs[o].second) << "output " << o;
            for (double v : hostValues(call.outputs[o])) {
                // A right-sized output may still hold elements the kernel did not store; this
                // finds them one by one. For a 0-by-1 output the loop has nothing to visit.
                EXPECT_FALSE(hostIsUnwritten(v)) << "output " << o;
            }
        }
        for (std::size_t a = 0; a < args.size(); ++a) {
            if (!before[a].empty()) {
                EXPECT_TRUE(sameDoubles(hostValues(args[a]), before[a])) << "input " << a;
            }
        }
        // Comes last since the size and value checks above read these arrays.
        hostDestroyOutputs(call);
    }
}

// A gateway hands the kernel the inputs' data as they are, rows or columns,
// and returns what it computed.
TEST(Gateways, WorkedExampleThroughTheHost)
{
    Inputs inputs;
    // gamma = [1 2] as a row, delta = 1 and mu = 1, so n = 2 and Q is 3-by-2.
    HostCall call = hostCall(module("upperBandFactor"), 3,
                             {inputs.row({1, 2}), inputs.row({1}), inputs.column({1})});
    ASSERT_FALSE(call.failed);
    // Values are listed column by column: three first entries of Q's rows, then three second
    // entries. Each row is a unit pair; the second gives 0.8165^2 + 0.5774^2 = 0.6667 + 0.3333 =
    // 1.
    EXPECT_TRUE(sameDoubles(hostValues(call.outputs[0]),
                            {-0.7071067811865475, 0.8164965809277261, 0.8528028654224417, 0.7071067811865475,
                             -0.5773502691896258, -0.5222329678670935}));
    // By hand: the first value is -sqrt(1^2 + 1^2), from gamma and mu. Rotating delta leaves
    // 0.7071 in the mu row, so the second is sqrt(2^2 + 0.7071^2 + 1^2) = sqrt(5.5).
    EXPECT_TRUE(sameDoubles(hostValues(call.outputs[1]), {-1.414213562373095, 2.3452078799117144}));
    // delta = 1 times the first rotation's -0.7071.
    EXPECT_TRUE(sameDoubles(hostValues(call.outputs[2]), {-0.7071067811865475}));

    // A bare pointer to an output of the first call, which must therefore not be destroyed until
    // the upperBandRotateT call below has used it.
    const mxArray* Q = call.outputs[0];
    HostCall lowerQ = hostCall(module("lowerBandFactor"), 3,
                               {inputs.column({1, 2}), inputs.row({1, 1}), inputs.column({1})});
    ASSERT_FALSE(lowerQ.failed);
    // The first column holds gamma 1, delta 1 and mu 1, hence -sqrt(3). The second has squares 4 +
    // 1 + 1 = 6, less the 4/3 that goes to the off-diagonal entry: sqrt(4.6667) = 2.1602.
    EXPECT_TRUE(sameDoubles(hostValues(lowerQ.outputs[1]), {-1.7320508075688776, 2.1602468994692865}));

    HostCall y = hostCall(module("upperBandRotateT"), 1, {Q, inputs.column({3, 4, 0, 0})});
    ASSERT_FALSE(y.failed);
    std::vector<double> expected(4);
    std::vector<double> x = {3, 4, 0, 0};
    // The expected product comes from the kernel itself on the same data, so this checks what the
    // gateway passes and returns, not the arithmetic of the rotation.
    rotateUpperT(2, hostValues(Q).data(), x.data(), expected.data());
    EXPECT_TRUE(sameDoubles(hostValues(y.outputs[0]), expected));

    HostCall s = hostCall(module("lowerBandSubst"), 1,
                          {inputs.row({1, 2, 4, 8}), inputs.row({3, 5, 7}), inputs.column({1, 7, 22, 53})});
    ASSERT_FALSE(s.failed);
    // Forward substitution by hand: 1/1 = 1, (7 - 3*1)/2 = 2, (22 - 5*2)/4 = 3, (53 - 7*3)/8 = 4.
    EXPECT_TRUE(sameDoubles(hostValues(s.outputs[0]), {1, 2, 3, 4}));
    for (HostCall* c : {&call, &lowerQ, &y, &s}) {
        hostDestroyOutputs(*c);
    }
}

}  // namespace
