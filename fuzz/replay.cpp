// SPDX-License-Identifier: BSD-3-Clause
//
// Runs the fuzz target without libFuzzer, for compilers that lack it: on
// every file named on the command line, then on pseudo-random byte strings.
//
//   bandqr_fuzz_replay [-random=N] [-seed=S] [-module=K] [-families] [-seeds=DIR] [file...]
//
// The random strings come from a fixed seed, so a run is repeatable; it finds
// less than the coverage-guided target, but needs no clang.  -module=K makes
// every random string a call of module K (its first byte; K counts from 0
// in the fuzz target's list).  For the modules whose calls the target sorts
// into kinds (bandqrFuzzFamily), -families prints how many calls of each
// kind were made, and -seeds=DIR writes the shortest string of each kind to
// DIR, named by kind number: seeds for the corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" const char* bandqrFuzzFamily();

int main(int argc, char** argv)
{
    unsigned long long count = 0, seed = 1;
    int module = -1;
    bool families = false;
    std::string seeds;
    std::size_t files = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.rfind("-random=", 0) == 0) {
            count = std::strtoull(arg.c_str() + 8, nullptr, 10);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        } else if (arg.rfind("-module=", 0) == 0) {
            module = std::atoi(arg.c_str() + 8);
        } else if (arg == "-families") {
            families = true;
        } else if (arg.rfind("-seeds=", 0) == 0) {
            seeds = arg.substr(7);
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
    std::map<std::string, std::pair<unsigned long long, std::vector<std::uint8_t>>> kinds;
    for (unsigned long long run = 0; run < count; ++run) {
        bytes.resize(std::size_t(length(random)) + (module >= 0 ? 1 : 0));
        for (std::uint8_t& b : bytes) {
            b = std::uint8_t(byte(random));
        }
        if (module >= 0) {
            bytes[0] = std::uint8_t(module);
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const std::string kind = bandqrFuzzFamily();
        if (!kind.empty()) {
            auto& seen = kinds[kind];
            if (seen.first++ == 0 || bytes.size() < seen.second.size()) {
                seen.second = bytes;
            }
        }
    }
    std::printf("%zu files and %llu random inputs: no finding\n", files, count);
    int number = 0;
    for (const auto& [kind, seen] : kinds) {
        if (families) {
            std::printf("%8llu  %s\n", seen.first, kind.c_str());
        }
        if (!seeds.empty()) {
            std::ofstream file(seeds + "/" + std::to_string(number++), std::ios::binary);
            file.write(reinterpret_cast<const char*>(seen.second.data()),
                       std::streamsize(seen.second.size()));
        }
    }
    return 0;
}
