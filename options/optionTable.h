// SPDX-License-Identifier: BSD-3-Clause
//
// The one table of the name-value options of the user functions (hybrid,
// regparam, tikhonov, gkb): for every option its name, the kind of value it
// takes, its default, its bounds or words, the functions that take it in
// each host, and the line that says what a value must be.  Both front ends
// read it (the MEX module bandqrOptions, the Python extension's
// option_table) and check a value by its kind with a check written once per
// host; the lines are the ones their error messages quote:
//
//     <function>: <name> must be <what>.
//
// An option whose kind, help or functions differ between functions has a
// row for each (xtrue: real in regparam, real or complex in hybrid).
#ifndef BANDQR_OPTION_TABLE_H
#define BANDQR_OPTION_TABLE_H

#include <cstddef>

namespace bandqr {

// What a value must be.  Scalars are real, finite and not sparse.
enum class OptionKind {
    Positive,      // a scalar > 0
    Interval,      // a scalar in [low, high], an end open where lowOpen/highOpen
    Integer,       // an integral scalar in [low, high]; above cap (if > 0) it
                   // means no more than cap (a window of steps, a count of threads)
    RangePair,     // two scalars [mu_min mu_max], 0 < mu_min < mu_max < Inf
    RealVector,    // a real double vector of finite values
    Vector,        // a double vector, real or complex, of finite values
    Text,          // one of words, in any case
    SwitchOrText,  // true/false (logical or 0/1), or one of words in any case
    Penalty,       // a matrix, one of words (a built-in penalty), or a struct of products
    Guess,         // empty, or a double vector (real or complex) of finite values
    Basis,         // empty, or a real double matrix of finite values
    ImageSize,     // empty, or two positive integers [rows cols]
    Selection      // indices (positive integers), or one of words
};

// The name a host reads for a kind ("positive", "interval", ...).
const char* optionKindName(OptionKind kind);

enum class OptionDefaultKind {
    None,  // not given: the function decides (an empty value, Python's None)
    Number,
    Text,
    Logical
};

struct OptionDefault {
    OptionDefaultKind kind;
    double number;     // Number; Logical: 0 or 1
    const char* text;  // Text
};

// Which host a row is for.
enum OptionHosts { OptionsInMatlab = 1, OptionsInPython = 2, OptionsInBoth = 3 };

struct Option {
    const char* name;
    OptionKind kind;
    OptionDefault defaultValue;
    double low;  // Interval, Integer: the bounds (high may be +Inf)
    double high;
    bool lowOpen;  // Interval: an end excluded
    bool highOpen;
    double cap;              // Integer: 0, or the value that any larger one means
    const char* words;       // Text, SwitchOrText, Penalty, Selection: the words, comma-separated
    const char* functions;   // comma-separated, without the prefix: "hybrid,regparam"
    int hosts;               // OptionHosts
    const char* what;        // what a value must be, as MATLAB's and Octave's messages say
    const char* whatPython;  // Python's line where it differs, else nullptr
};

// The rows, in the order the functions list their options.
const Option* optionTable();
std::size_t optionCount();

}  // namespace bandqr

#endif
