// SPDX-License-Identifier: BSD-3-Clause
//
// The option table: its rows hold together (a name once per function and
// host, words where a kind needs them, defaults within their bounds), and
// the module bandqrOptions returns it as it is.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optionTable.h"
#include "testing.h"

namespace {

using bandqr::Option;
using bandqr::OptionDefaultKind;
using bandqr::OptionKind;

// Splits at commas without trimming blanks. Null and the empty string both give no words; "a,b"
// gives two, and a comma at the end adds no empty word.
std::vector<std::string> split(const char* list)
{
    std::vector<std::string> words;
    if (list == nullptr || *list == '\0') {
        return words;
    }
    std::stringstream s(list);
    std::string word;
    while (std::getline(s, word, ',')) {
        words.push_back(word);
    }
    return words;
}

// The kinds whose rows must carry a word list; a new kind that takes words has to be added here,
// or its rows fail the check in RowsHoldTogether.
bool takesWords(OptionKind kind)
{
    return kind == OptionKind::Text || kind == OptionKind::SwitchOrText || kind == OptionKind::Penalty ||
           kind == OptionKind::Selection;
}

TEST(OptionTable, RowsHoldTogether)
{
    const std::set<std::string> functions = {"hybrid", "regparam", "tikhonov", "gkb"};
    // Holds one key for each function and host a row applies to, so two rows may share a name as
    // long as they never meet in the same function on the same host.
    std::set<std::string> seen;  // function/host/name
    for (std::size_t r = 0; r < bandqr::optionCount(); ++r) {
        const Option& o = bandqr::optionTable()[r];
        SCOPED_TRACE(o.name);
        // An assertion, not an expectation, because the lines below build strings from this
        // pointer.
        ASSERT_NE(o.what, nullptr);
        EXPECT_GT(std::string(o.what).size(), 0u);
        EXPECT_NE(std::string(o.what).back(), '.');  // the message adds its own
        EXPECT_GT(std::string(bandqr::optionKindName(o.kind)).size(), 0u);
        // A mask of two host bits, 1 and 2, with 3 for both; 0 would be a row that no host sees.
        EXPECT_TRUE(o.hosts >= 1 && o.hosts <= 3);
        // Holds in both directions: a kind that takes words must list some, and any other kind
        // must list none.
        EXPECT_EQ(takesWords(o.kind), !split(o.words).empty());
        for (const std::string& f : split(o.functions)) {
            EXPECT_EQ(functions.count(f), 1u) << f;
            // Walks the bits themselves, 1 then 2, so a row with hosts = 3 enters two keys for
            // each function.
            for (int host = 1; host <= 2; ++host) {
                if (o.hosts & host) {
                    const std::string key = f + "/" + std::to_string(host) + "/" + o.name;
                    EXPECT_TRUE(seen.insert(key).second) << key << " twice";
                }
            }
        }
        // A default is a value the option's own check takes.
        const bandqr::OptionDefault& d = o.defaultValue;
        // For these kinds a default is either a number or absent.
        if (o.kind == OptionKind::Integer || o.kind == OptionKind::Interval ||
            o.kind == OptionKind::Positive) {
            EXPECT_NE(d.kind, OptionDefaultKind::Text);
            EXPECT_NE(d.kind, OptionDefaultKind::Logical);
        }
        if (d.kind == OptionDefaultKind::Number) {
            // Positive is checked against zero alone; the other kinds use the row's bounds, where
            // an open end excludes the bound itself.
            if (o.kind == OptionKind::Positive) {
                EXPECT_GT(d.number, 0.0);
            } else {
                EXPECT_TRUE(o.lowOpen ? d.number > o.low : d.number >= o.low);
                EXPECT_TRUE(o.highOpen ? d.number < o.high : d.number <= o.high);
            }
            if (o.kind == OptionKind::Integer) {
                EXPECT_EQ(d.number, std::floor(d.number));
            }
        }
        if (d.kind == OptionDefaultKind::Text) {
            const std::vector<std::string> words = split(o.words);
            EXPECT_NE(std::find(words.begin(), words.end(), std::string(d.text)), words.end());
        }
        if (d.kind == OptionDefaultKind::Logical) {
            EXPECT_EQ(o.kind, OptionKind::SwitchOrText);
        }
        if (o.kind == OptionKind::Integer) {
            // A cap of 0 passes unchecked; any other cap must be a whole number not below the
            // lower bound.
            EXPECT_TRUE(o.cap == 0 || (o.cap >= o.low && o.cap == std::floor(o.cap)));
        }
    }
}

// The module's struct array: one element per row, its fields the row's.
TEST(OptionTable, ModuleReturnsTheTable)
{
    HostCall call = hostCall(module("bandqrOptions"), 1, {});
    ASSERT_FALSE(call.failed) << call.message;
    ASSERT_EQ(call.outputs.size(), 1u);
    EXPECT_EQ(call.unclaimed, 0u);
    const mxArray* t = call.outputs[0];
    ASSERT_TRUE(mxIsStruct(t));
    ASSERT_EQ(mxGetM(t), 1u);
    ASSERT_EQ(mxGetN(t), bandqr::optionCount());
    for (std::size_t r = 0; r < bandqr::optionCount(); ++r) {
        const Option& o = bandqr::optionTable()[r];
        SCOPED_TRACE(o.name);
        EXPECT_EQ(hostString(mxGetField(t, r, "name")), o.name);
        EXPECT_EQ(hostString(mxGetField(t, r, "kind")), bandqr::optionKindName(o.kind));
        EXPECT_EQ(hostString(mxGetField(t, r, "what")), o.what);
        // A row without a Python wording must return the general one in this field, not an empty
        // string.
        EXPECT_EQ(hostString(mxGetField(t, r, "whatPython")),
                  o.whatPython != nullptr ? o.whatPython : o.what);
        EXPECT_EQ(hostString(mxGetField(t, r, "functions")), o.functions);
        // A null word list comes back as an empty string, so a reader of the struct sees text in
        // either case.
        EXPECT_EQ(hostString(mxGetField(t, r, "words")), o.words != nullptr ? o.words : "");
        const std::vector<double> low = hostValues(mxGetField(t, r, "low"));
        const std::vector<double> high = hostValues(mxGetField(t, r, "high"));
        // The sizes are asserted first because the next checks index element 0.
        ASSERT_EQ(low.size(), 1u);
        ASSERT_EQ(high.size(), 1u);
        EXPECT_EQ(low[0], o.low);
        EXPECT_EQ(high[0], o.high);
        const mxArray* d = mxGetField(t, r, "default");
        // The class of the default field follows its kind: an empty array for none, text for a
        // word, and one value for a number.
        switch (o.defaultValue.kind) {
        case OptionDefaultKind::None: EXPECT_EQ(mxGetNumberOfElements(d), 0u); break;
        case OptionDefaultKind::Text: EXPECT_EQ(hostString(d), o.defaultValue.text); break;
        case OptionDefaultKind::Number:
        // A logical default is kept in the same number member, so both kinds compare as a single
        // double.
        case OptionDefaultKind::Logical:
            EXPECT_EQ(hostValues(d), std::vector<double>{o.defaultValue.number});
            break;
        }
    }
    hostDestroyOutputs(call);
}

}  // namespace
