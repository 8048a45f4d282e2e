// SPDX-License-Identifier: BSD-3-Clause
//
// The embedded MEX host: the part of the MEX API that the gateways use.
//
// This header stands in for the host's own mex.h when the modules are built
// for the embedded host; built for Octave or MATLAB, the gateways include that
// host's header instead and compile unchanged.  Sizes are size_t, as on every
// 64-bit host; arrays are column-major.
#ifndef BANDQR_EMBEDDED_MEX_H
#define BANDQR_EMBEDDED_MEX_H

#include <cstddef>

extern "C" {

typedef struct mxArray_tag mxArray;
typedef std::size_t mwSize;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;
typedef enum { mxDOUBLE_CLASS = 6 } mxClassID;

// Row and column counts.
mwSize mxGetM(const mxArray* a);
mwSize mxGetN(const mxArray* a);

// The real data, mxGetM(a)*mxGetN(a) doubles, element (i,j) at i + j*m.
// A complex array ends the call with an error, as under MATLAB's R2018a
// API.
double* mxGetPr(const mxArray* a);

// A new m-by-n real double matrix, owned by the current call until it is
// stored in an output slot.  Fails through mexErrMsgTxt's mechanism when the
// memory cannot be had.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);

// The same, its contents left as they come (this host fills them with the
// same signalling-NaN pattern as every new matrix); double class only.
mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag);

// Memory for the current call: freed by the host if the call ends with an
// error (and if the module does not free it itself).  Fails through
// mexErrMsgTxt's mechanism when the memory cannot be had.
void* mxMalloc(mwSize bytes);
void mxFree(void* block);

// Keeps an mxMalloc block beyond the call, until mxFree.
void mexMakeMemoryPersistent(void* block);

// Registers a function that the host calls before it unloads the module.
int mexAtExit(void (*exitFunction)(void));

// Class queries.
bool mxIsDouble(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);

// Text and struct arrays.  mxGetString copies a char array as text (its
// characters taken as single bytes) into length bytes with a terminating
// NUL; nonzero if it is no char array or does not fit.  mxGetField is null
// where the struct has no such field; mxSetField hands the value to the
// struct, which frees it with itself.
bool mxIsChar(const mxArray* a);
bool mxIsStruct(const mxArray* a);
mwSize mxGetNumberOfElements(const mxArray* a);
int mxGetString(const mxArray* a, char* text, mwSize length);
int mxGetNumberOfFields(const mxArray* a);
const char* mxGetFieldNameByNumber(const mxArray* a, int field);
mxArray* mxGetField(const mxArray* a, mwSize index, const char* name);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int fields, const char** names);
void mxSetField(mxArray* a, mwSize index, const char* name, mxArray* value);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateDoubleScalar(double value);

// Ends the current call with an error; never returns to the caller.
void mexErrMsgTxt(const char* message);

// The same with an identifier, which must have MATLAB's form
// component:mnemonic (else the call ends with the host's own error), and a
// printf format for the message.
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

// The entry point every module exports.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}

#endif
