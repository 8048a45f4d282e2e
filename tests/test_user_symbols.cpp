// SPDX-License-Identifier: BSD-3-Clause
//
// A program that links the library and defines, in the global namespace,
// functions named as the library's platform probes.  Each is the program's
// own: the library's probes (bandqr::detail::usableCores,
// bandqr::availableMemory) still answer for the library, and the automatic
// thread count of a sweep still follows the cores this process may run on.
#include <cstddef>
#include <cstdio>

#include "platform.h"
#include "solveMany.h"

int usableCores()
{
    return -7;
}

std::size_t availableMemory()
{
    return 3;
}

int main()
{
    int failed = 0;
    const auto expect = [&failed](bool ok, const char* what) {
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
        failed += ok ? 0 : 1;
    };
    expect(usableCores() == -7 && availableMemory() == 3, "the program's own functions are its own");
    const int cores = bandqr::detail::usableCores();
    expect(cores >= 1, "the library's usableCores answers for the library");
    expect(bandqr::availableMemory() != 3, "the library's availableMemory answers for the library");
    // 32 batches of 32 values of mu over n = 20000: enough work for every
    // core up to 32, buffers well within the 256 MiB floor.
    const int threads = bandqr::solveManyThreads(20000, 1024, 0);
    expect(threads >= 1 && threads <= cores, "the sweep's threads are at most the cores");
    if (cores > 1) {
        expect(threads > 1, "the sweep runs on more than one thread where the process has cores for it");
    }
    return failed == 0 ? 0 : 1;
}
