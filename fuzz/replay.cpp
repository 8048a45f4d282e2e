// SPDX-License-Identifier: BSD-3-Clause
//
// Runs the fuzz target without libFuzzer, for compilers that lack it: on
// every file named on the command line, then on pseudo-random byte strings.
//
//   bandqr_fuzz_replay [-random=N] [-seed=S] [file...]
//
// The random strings come from a fixed seed, so a run is repeatable; it finds
// less than the coverage-guided target, but needs no clang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    unsigned long long count = 0, seed = 1;
    std::size_t files = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.rfind("-random=", 0) == 0) {
            count = std::strtoull(arg.c_str() + 8, nullptr, 10);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        } else {
            std::ifstream file(arg, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read %s\n", arg.c_str());
                return 2;
            }
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                                  std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> length(0, 400), byte(0, 255);
    std::vector<std::uint8_t> bytes;
    for (unsigned long long run = 0; run < count; ++run) {
        bytes.resize(std::size_t(length(random)));
        for (std::uint8_t& b : bytes) {
            b = std::uint8_t(byte(random));
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu files and %llu random inputs: no finding\n", files, count);
    return 0;
}
