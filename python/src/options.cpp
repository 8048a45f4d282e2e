// SPDX-License-Identifier: BSD-3-Clause
//
// option_table(): the option table of optionTable.h as a list of dicts,
// for the package's option checks (bandqr._options).
#include <string>

#include <pybind11/pybind11.h>

#include "bindings.h"
#include "optionTable.h"

namespace py = pybind11;

namespace {

// "a,b,c" as ("a", "b", "c"); null or "" as ().
py::tuple wordsOf(const char* list)
{
    // Splits at every comma and trims nothing: "a,b" finds the comma at 1, appends "a", goes on
    // from 2, finds no further comma, appends "b" and stops. An empty word between two commas is
    // kept.
    py::list words;
    if (list != nullptr && *list != '\0') {
        std::string s(list);
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = s.find(',', start);
            words.append(
                py::str(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) {
                break;
            }
            // After a trailing comma start equals the length of s, which substr still accepts; the
            // last word is then empty.
            start = comma + 1;
        }
    }
    return py::tuple(words);
}

// The kind decides which field is read: number serves both Number and Logical, where any nonzero
// value is True, and text serves Text. A default of kind None leaves the switch and becomes
// Python's None.
py::object defaultOf(const bandqr::OptionDefault& d)
{
    switch (d.kind) {
    case bandqr::OptionDefaultKind::Number: return py::float_(d.number);
    case bandqr::OptionDefaultKind::Text: return py::str(d.text);
    case bandqr::OptionDefaultKind::Logical: return py::bool_(d.number != 0);
    case bandqr::OptionDefaultKind::None: break;
    }
    return py::none();
}

}  // namespace

void bindOptions(py::module_& m)
{
    m.def(
        "option_table",
        []() {
            // The list is built anew on each call, so a caller that changes it does not affect the
            // next one.
            py::list rows;
            const bandqr::Option* table = bandqr::optionTable();
            for (std::size_t r = 0; r < bandqr::optionCount(); ++r) {
                const bandqr::Option& o = table[r];
                py::dict row;
                row["name"] = o.name;
                row["kind"] = bandqr::optionKindName(o.kind);
                row["default"] = defaultOf(o.defaultValue);
                row["low"] = o.low;
                row["high"] = o.high;
                row["low_open"] = o.lowOpen;
                row["high_open"] = o.highOpen;
                row["cap"] = o.cap;
                row["words"] = wordsOf(o.words);
                row["functions"] = wordsOf(o.functions);
                py::list hosts;
                // hosts is a set of bits, tested one by one: an option with both gives ("matlab",
                // "python"), one with neither an empty tuple.
                if (o.hosts & bandqr::OptionsInMatlab) {
                    hosts.append("matlab");
                }
                if (o.hosts & bandqr::OptionsInPython) {
                    hosts.append("python");
                }
                row["hosts"] = py::tuple(hosts);
                row["what"] = o.what;
                // The Python wording is optional in the table; where it is null the general text
                // stands in, so this entry always has the text of one of the two.
                row["what_python"] = o.whatPython != nullptr ? o.whatPython : o.what;
                rows.append(row);
            }
            return rows;
        },
        "The name-value options of hybrid, regparam, tikhonov and gkb: a list of dicts (name, kind, default, "
        "low, high, low_open, high_open, cap, words, functions, hosts, what, what_python).");
}
