// SPDX-License-Identifier: BSD-3-Clause
//
// The fuzzing of lowerBandBidiagonalise (fuzzBidiagonalise.cpp), called by
// the fuzz target first for every input.
#ifndef BANDQR_FUZZ_BIDIAGONALISE_H
#define BANDQR_FUZZ_BIDIAGONALISE_H

#include <cstddef>
#include <cstdint>

// The first two bytes of an input that is a run of lowerBandBidiagonalise.
constexpr std::uint8_t bidiagonaliseTag[2] = {0xB1, 0xD1};

// Runs and judges the input if it carries the tag (a finding aborts);
// false, having done nothing, if it does not.
bool fuzzBidiagonalise(const std::uint8_t* data, std::size_t size);

#endif
