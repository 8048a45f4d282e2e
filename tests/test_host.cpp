// SPDX-License-Identifier: BSD-3-Clause
//
// The embedded host is as strict as MATLAB where a module could otherwise
// pass here and fail there: mxGetPr refuses a complex array (the R2018a
// API), and an error identifier must have the form component:mnemonic.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host.h"
#include "mex.h"

namespace {

// What the stand-in module does when called: read the first input's data,
// or raise an error with this identifier.
bool readFirst = false;
const char* identifier = "";

void standIn(int, mxArray**, int, const mxArray** prhs)
{
    if (readFirst) {
        mxGetPr(prhs[0]);
        return;
    }
    mexErrMsgIdAndTxt(identifier, "n = %d, %s.", 3, "refused");
}

HostCall callStandIn(const std::vector<const mxArray*>& inputs)
{
    HostModule module;
    module.entry = standIn;
    module.path = "standIn";
    return hostCall(module, 1, inputs);
}

TEST(Host, MxGetPrOfAComplexArrayEndsTheCall)
{
    mxArray* complex = hostCreateArray(HostClass::Double, 2, 2, true);
    mxArray* real = hostCreateMatrix(1, 1, {5.0});
    readFirst = true;
    HostCall refused = callStandIn({complex});
    HostCall read = callStandIn({real});
    readFirst = false;
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.message,
              "mxGetPr cannot read a complex array (the R2018a API interleaves complex data).");
    EXPECT_FALSE(read.failed) << read.message;
    hostDestroyOutputs(read);
    hostDestroyArray(complex);
    hostDestroyArray(real);
}

TEST(Host, ErrorIdentifiersHaveMatlabsForm)
{
    struct Case {
        const char* identifier;
        bool valid;
    };
    const Case cases[] = {
        {"bandqr:tikhonov:mu", true},
        {"a:b", true},
        {"Ab_1:c2", true},
        {"noColon", false},
        {"", false},
        {"1bad:x", false},
        {"a::b", false},
        {"a:b:", false},
        {":a", false},
        {"a-b:c", false},
        {"a:b c", false},
        {"a:_b", false},
    };
    for (const Case& c : cases) {
        identifier = c.identifier;
        const HostCall call = callStandIn({});
        EXPECT_TRUE(call.failed);
        if (c.valid) {
            EXPECT_EQ(call.identifier, c.identifier);
            EXPECT_EQ(call.message, "n = 3, refused.");
        } else {
            EXPECT_EQ(call.identifier, "") << c.identifier;
            EXPECT_EQ(call.message, std::string("Invalid error identifier '") + c.identifier +
                                        "': it must have the form component:mnemonic.");
        }
    }
}

}  // namespace
