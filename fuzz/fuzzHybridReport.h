// SPDX-License-Identifier: BSD-3-Clause
//
// The fuzzing of bandqrHybridReport (fuzzHybridReport.cpp), called by the
// fuzz target for every input.
#ifndef BANDQR_FUZZ_HYBRID_REPORT_H
#define BANDQR_FUZZ_HYBRID_REPORT_H

#include <cstddef>
#include <cstdint>

// The first two bytes of an input that is a call of bandqrHybridReport.
constexpr std::uint8_t hybridReportTag[2] = {0xB1, 0xE7};

// Runs and judges the input if it carries the tag (a finding aborts);
// false, having done nothing, if it does not.
bool fuzzHybridReport(const std::uint8_t* data, std::size_t size);

#endif
