// SPDX-License-Identifier: BSD-3-Clause
//
// Helpers shared by the tests: exact comparison of doubles, and the modules
// loaded once through the embedded host.
#ifndef BANDQR_TESTING_H
#define BANDQR_TESTING_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "factor.h"
#include "host.h"

// Same double: equal bits, so +0 and -0 differ; any NaN equals any NaN.
inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

inline ::testing::AssertionResult sameDoubles(const std::vector<double>& actual,
                                              const std::vector<double>& expected)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " values, expected " << expected.size();
    }
    for (std::size_t k = 0; k < actual.size(); ++k) {
        if (!sameDouble(actual[k], expected[k])) {
            return ::testing::AssertionFailure()
                   << "element " << k << " is " << ::testing::PrintToString(actual[k]) << ", expected "
                   << ::testing::PrintToString(expected[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

// A module of the build, loaded on first use and kept for the whole run.
inline const HostModule& module(const std::string& name)
{
    static std::map<std::string, HostModule> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) {
        std::string message;
        HostModule m = hostLoadModule(std::string(BANDQR_MODULE_DIR) + "/" + name + BANDQR_MODULE_SUFFIX,
                                      &message);
        if (m.entry == nullptr) {
            ADD_FAILURE() << "cannot load " << name << ": " << message;
        }
        it = loaded.emplace(name, m).first;
    }
    return it->second;
}

// Input arrays that free themselves.
class Inputs {
public:
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs()
    {
        for (mxArray* a : owned_) {
            hostDestroyArray(a);
        }
    }
    const mxArray* add(mxArray* a)
    {
        owned_.push_back(a);
        return a;
    }
    // A column of values.
    const mxArray* column(const std::vector<double>& values)
    {
        return add(hostCreateMatrix(values.size(), 1, values));
    }
    const mxArray* row(const std::vector<double>& values)
    {
        return add(hostCreateMatrix(1, values.size(), values));
    }
    // A real double m-by-n matrix of ones.
    const mxArray* ones(std::size_t m, std::size_t n)
    {
        return add(hostCreateMatrix(m, n, std::vector<double>(m * n, 1.0)));
    }

private:
    std::vector<mxArray*> owned_;
};

// A new array, its owner the caller, written as
//   "MxN"          a real double matrix of ones (sizes matter, values do not);
//   "CLASS:MxN"    another class ("int8", "single", "logical", "char", "cell",
//                  "struct", "uint64", "complex", "sparse"), its elements zero;
//   "huge:MxN"     a real double array that reports its size but has no data;
//   "[v v ...]"    a row of values (numbers, nan, inf, -inf), "[v v ...]'" a column;
//   "'text'"       a char row (\0 in it a NUL, \xHH a byte), "''" the empty one;
//   "{f=form,...}" a 1-by-1 struct with those fields in that order, each of its
//                  own form ("f=null": a field without a value), "{}" without any.
inline mxArray* newInput(const std::string& text)
{
    if (!text.empty() && text[0] == '[') {
        const bool column = text.back() == '\'';
        std::istringstream in(text.substr(1, text.size() - (column ? 3 : 2)));
        std::vector<double> values;
        std::string word;
        while (in >> word) {
            values.push_back(word == "nan"    ? std::numeric_limits<double>::quiet_NaN()
                             : word == "inf"  ? std::numeric_limits<double>::infinity()
                             : word == "-inf" ? -std::numeric_limits<double>::infinity()
                                              : std::stod(word));
        }
        return column ? hostCreateMatrix(values.size(), 1, values)
                      : hostCreateMatrix(1, values.size(), values);
    }
    if (!text.empty() && text[0] == '\'') {
        std::string chars;
        for (std::size_t k = 1; k + 1 < text.size(); ++k) {
            if (text[k] == '\\' && text[k + 1] == '0') {
                chars.push_back('\0');
                ++k;
            } else if (text[k] == '\\' && text[k + 1] == 'x') {
                chars.push_back(char(std::stoi(text.substr(k + 2, 2), nullptr, 16)));
                k += 3;
            } else {
                chars.push_back(text[k]);
            }
        }
        return hostCreateString(chars);
    }
    if (!text.empty() && text[0] == '{') {
        std::vector<std::pair<std::string, mxArray*>> fields;
        const std::string body = text.substr(1, text.size() - 2);
        int depth = 0;
        std::size_t start = 0;
        for (std::size_t k = 0; k <= body.size(); ++k) {
            const char c = k < body.size() ? body[k] : ',';
            depth += (c == '[' || c == '{') - (c == ']' || c == '}');
            if (c == ',' && depth == 0 && k > start) {
                const std::string field = body.substr(start, k - start);
                const std::size_t equals = field.find('=');
                const std::string value = field.substr(equals + 1);
                fields.emplace_back(field.substr(0, equals), value == "null" ? nullptr : newInput(value));
                start = k + 1;
            }
        }
        return hostCreateStruct(fields);
    }
    std::string kind;
    std::string size = text;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        kind = text.substr(0, colon);
        size = text.substr(colon + 1);
    }
    const std::size_t x = size.find('x');
    const std::size_t m = std::stoull(size.substr(0, x));
    const std::size_t n = std::stoull(size.substr(x + 1));
    if (kind.empty())
        return hostCreateMatrix(m, n, std::vector<double>(m * n, 1.0));
    if (kind == "huge")
        return hostCreateUnbacked(m, n);
    if (kind == "complex")
        return hostCreateArray(HostClass::Double, m, n, true);
    if (kind == "sparse")
        return hostCreateArray(HostClass::Double, m, n, false, true);
    const struct {
        const char* name;
        HostClass cls;
    } classes[] = {{"int8", HostClass::Int8},       {"single", HostClass::Single},
                   {"logical", HostClass::Logical}, {"char", HostClass::Char},
                   {"cell", HostClass::Cell},       {"struct", HostClass::Struct},
                   {"uint64", HostClass::UInt64}};
    for (const auto& c : classes) {
        if (kind == c.name)
            return hostCreateArray(c.cls, m, n);
    }
    ADD_FAILURE() << "unknown input " << text;
    return hostCreateMatrix(m, n, std::vector<double>(m * n, 1.0));
}

// An input of newInput's forms that frees itself with inputs.
inline const mxArray* makeInput(Inputs& inputs, const std::string& text)
{
    return inputs.add(newInput(text));
}

// A call that a module must refuse: its module, outputs requested, inputs
// (in the forms makeInput and the caller's maker read) and message.
struct ErrorCase {
    const char* module;
    int nlhs;
    std::vector<std::string> inputs;
    const char* message;
};

// The call fails with exactly its message, creates nothing, and reads no
// array that is not a real double matrix or has no data.
template <class MakeInput> void expectRefused(const ErrorCase& k, MakeInput make)
{
    Inputs inputs;
    std::vector<const mxArray*> args;
    std::string shown;
    for (const std::string& text : k.inputs) {
        args.push_back(make(inputs, text));
        shown += text + " ";
    }
    SCOPED_TRACE(::testing::Message() << k.module << " nlhs=" << k.nlhs << " " << shown);
    HostCall call = hostCall(module(k.module), k.nlhs, args);
    EXPECT_TRUE(call.failed);
    EXPECT_EQ(call.message, k.message);
    EXPECT_EQ(call.created, 0u);
    EXPECT_EQ(call.blocks, 0u);
    EXPECT_FALSE(call.readMisclassed);
    EXPECT_FALSE(call.readUnbacked);
    hostDestroyOutputs(call);
}

// The outputs of a factor kernel, made with every element set to fill first.
struct Factored {
    std::vector<double> Q, g, d;
};

inline Factored factor(bool lower, const std::vector<double>& gamma, const std::vector<double>& delta,
                       double mu, double fill = -12345.678)
{
    const std::ptrdiff_t n = std::ptrdiff_t(gamma.size());
    Factored f{std::vector<double>(std::size_t(2 * (2 * n - (lower ? 0 : 1))), fill),
               std::vector<double>(std::size_t(n), fill), std::vector<double>(std::size_t(n - 1), fill)};
    (lower ? bandqr::factorLower : bandqr::factorUpper)(
        n, gamma.data(), delta.empty() ? nullptr : delta.data(), mu, f.Q.data(), f.g.data(), f.d.data());
    return f;
}

// A lower bidiagonal as Golub-Kahan gives it on noisy data: entries that
// decay and then level off at the noise (k columns; the same for a seed).
inline void noisyBidiagonal(std::ptrdiff_t k, std::vector<double>& gamma, std::vector<double>& delta)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(0.8, 1.2);
    gamma.resize(std::size_t(k));
    delta.resize(std::size_t(k));
    for (std::ptrdiff_t i = 0; i < k; ++i) {
        gamma[std::size_t(i)] = (std::exp(-0.25 * double(i)) + 2e-3) * uniform(random);
        delta[std::size_t(i)] = (0.6 * std::exp(-0.25 * double(i) - 0.1) + 1e-3) * uniform(random);
    }
}

#endif
