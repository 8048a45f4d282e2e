// SPDX-License-Identifier: BSD-3-Clause
//
// The embedded MEX host's own interface: making arrays of any class, loading
// a module by file name and calling its mexFunction as MATLAB would.
//
// A call runs under a log of every array that mxCreateDoubleMatrix made
// during it.  An error (mexErrMsgTxt) ends the call at once; the host then
// frees what the call created and reports how many arrays that was, so a test
// can show that a rejected call created no output.  New double matrices are
// filled with a signalling-NaN pattern instead of zeros, so a test can show
// that a kernel wrote every element.
#ifndef BANDQR_HOST_H
#define BANDQR_HOST_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

enum class HostClass {
    Double,
    Single,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Logical,
    Char,
    Cell,
    Struct
};

// An m-by-n array of the class, its elements zero.  Complex and sparse are
// flags that the class queries report; such arrays hold no dense real data
// that a module could rely on.
mxArray* hostCreateArray(HostClass cls, std::size_t m, std::size_t n, bool complex = false,
                         bool sparse = false);

// A real double m-by-n matrix with the given column-major values (their
// count must be m*n).
mxArray* hostCreateMatrix(std::size_t m, std::size_t n, std::initializer_list<double> values);
mxArray* hostCreateMatrix(std::size_t m, std::size_t n, const std::vector<double>& values);

// A real double array that reports m-by-n but has no data: reading it is a
// fault that the host records.  For sizes no real array could have.
mxArray* hostCreateUnbacked(std::size_t m, std::size_t n);

void hostDestroyArray(mxArray* a);

// A 1-by-N char array of the text; a 1-by-1 struct whose fields own the
// values given; a field's value (null if none); a char array's text.
mxArray* hostCreateString(const std::string& text);
mxArray* hostCreateStruct(const std::vector<std::pair<std::string, mxArray*>>& fields);
const mxArray* hostField(const mxArray* a, const std::string& name);
std::string hostString(const mxArray* a);

// A copy of a real double array's values, column-major.
std::vector<double> hostValues(const mxArray* a);

// The bit pattern of a double element that no kernel has written.
bool hostIsUnwritten(double value);
extern const std::uint64_t hostUnwrittenBits;

struct HostModule {
    void* handle = nullptr;
    void (*entry)(int, mxArray**, int, const mxArray**) = nullptr;
    std::string path;
};

// Opens the shared library at path and finds its mexFunction; on failure the
// module has no entry and message says why.  Unloading first runs the
// functions the module registered with mexAtExit.
HostModule hostLoadModule(const std::string& path, std::string* message = nullptr);
void hostUnloadModule(HostModule& module);

struct HostCall {
    bool failed = false;            // the call raised an error
    std::string message;            // its text
    std::string identifier;         // its identifier (mexErrMsgIdAndTxt), or empty
    std::vector<mxArray*> outputs;  // the output slots, owned by the caller
    std::size_t created = 0;        // arrays the call made
    std::size_t unclaimed = 0;      // made but left in no output slot
    std::size_t blocks = 0;         // mxMalloc blocks the call made
    std::size_t unfreed = 0;        // of those, left for the host to free
    bool readMisclassed = false;    // mxGetPr on an array that is not real double
    bool readUnbacked = false;      // mxGetPr on an array without data
};

// Calls the module with nlhs outputs requested and the given inputs.  The
// outputs of a successful call belong to the caller (hostDestroyArray);
// those of a failed call are already freed.
HostCall hostCall(const HostModule& module, int nlhs, const std::vector<const mxArray*>& inputs);

void hostDestroyOutputs(HostCall& call);

// From now on, every request of mxCreateDoubleMatrix or mxMalloc for this
// many bytes or more fails as if the memory were exhausted ("Out of
// memory."); 0 lifts the limit.  For tests of what a failed allocation
// leaves behind.
void hostFailAllocationsFrom(std::size_t bytes);

// mxMalloc blocks made persistent and not yet freed, over all modules.
std::size_t hostPersistentBlocks();

#endif
